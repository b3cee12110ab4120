#include "portal_sessions.h"

#include "relay/link/hex_text.h"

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
    // The account's oldest session gives way to its new one.
    std::size_t ofAccount = 0;
    auto oldest = sessions_.end();
    for (auto it = sessions_.begin(); it != sessions_.end(); ++it) {
        if (it->second.account != account)
            continue;
        ++ofAccount;
        if (oldest == sessions_.end() || it->second.expires < oldest->second.expires)
            oldest = it;
    }
    if (ofAccount >= kMaxSessionsPerAccount)
        sessions_.erase(oldest);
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
