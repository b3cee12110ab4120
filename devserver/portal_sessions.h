#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>

// Signed-in visitors of the web portal: a random token (the cookie's value) names the
// account it was opened for until it expires or is ended. Each account has a bounded number
// of sessions, so that the table is bounded by the accounts and one account's sign-ins
// never push out another's.
class PortalSessions {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kLifetime{30 * 60};
    static constexpr std::size_t kMaxSessionsPerAccount = 16;

    // A new token of 64 hexadecimal digits; empty when no random bytes were to be had.
    std::string Open(const std::string &account);
    // The account of a live session.
    std::optional<std::string> AccountOf(const std::string &token);
    void End(const std::string &token);

private:
    void DropExpiredLocked(Clock::time_point now);

    struct Session {
        std::string account;
        Clock::time_point expires;
    };
    std::mutex mutex_;
    std::map<std::string, Session> sessions_;
};
