/*
 * Keeps portal sessions in one map under one mutex, each entry pairing an account with a deadline
 * fixed when it is opened. Opening first purges what has expired; a lookup removes the entry it
 * asked for if that one is stale. Lookups do not move the deadline, so activity never prolongs a
 * session.
 */
#include "portal_sessions.h"

#include "hex_text.h"

#include <algorithm>
#include <array>
#include <openssl/rand.h>

void PortalSessions::DropExpiredLocked(Clock::time_point now) {
    std::erase_if(sessions_, [now](const auto &entry) { return entry.second.expires <= now; });
}

std::string PortalSessions::Open(const std::string &account) {
    std::array<std::uint8_t, 32> random{};
    if (RAND_bytes(random.data(), static_cast<int>(random.size())) != 1)
        return {};
    const std::string token = ToHexText(random);
    const auto now = Clock::now();
    std::lock_guard lock(mutex_);
    DropExpiredLocked(now);
    // Expired entries are already gone here, so a live session is dropped only when 1024 are live.
    if (sessions_.size() >= kMaxSessions) {
        // The oldest session gives way, so a flood of sign-ins cannot grow the table.
        const auto oldest =
            std::min_element(sessions_.begin(), sessions_.end(), [](const auto &a, const auto &b) {
                return a.second.expires < b.second.expires;
            });
        sessions_.erase(oldest);
    }
    sessions_[token] = Session{account, now + kLifetime};
    return token;
}

std::optional<std::string> PortalSessions::AccountOf(const std::string &token) {
    std::lock_guard lock(mutex_);
    const auto it = sessions_.find(token);
    if (it == sessions_.end())
        return std::nullopt;
    if (it->second.expires <= Clock::now()) {
        sessions_.erase(it);
        return std::nullopt;
    }
    return it->second.account;
}

void PortalSessions::End(const std::string &token) {
    std::lock_guard lock(mutex_);
    sessions_.erase(token);
}
