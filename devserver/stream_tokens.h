#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

// What a stream token grants: one file, until PLKILL or the end of the issuing session.
struct StreamTicket {
    std::string account;
    std::filesystem::path file;
    std::uint64_t sessionId = 0;
    std::atomic<bool> killed{false}; // stops a stream that is running
};

// Tokens are eight characters. The relay looks the account up by the first six, and
// this server answers every lookup with itself, so all eight are random: a token is a
// bearer credential and must not be guessable.
class StreamTokens {
public:
    static constexpr std::size_t kTokenLength = 8;
    static constexpr std::size_t kMaxPerSession = 64;

    std::string Issue(const std::string &account, const std::filesystem::path &file, std::uint64_t sessionId);
    std::shared_ptr<StreamTicket> Find(const std::string &token);
    // Ends the token's stream and forgets it; true when it belonged to the session.
    bool Kill(const std::string &token, std::uint64_t sessionId);
    void RemoveSession(std::uint64_t sessionId);

private:
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<StreamTicket>> tickets_;
};
