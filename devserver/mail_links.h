#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

// The files that mailed links lead to: a random token (32 hex digits, from the system's
// random source, nothing of the account or file in it) names one account and one path
// relative to its home. Kept in DIR/.mail_links (mode 0600), so links outlive a restart.
class MailLinks {
public:
    static constexpr std::size_t kMaxLinks = 100000; // the oldest link gives way beyond this

    explicit MailLinks(std::filesystem::path file);

    // A new token for the file; empty when it could not be stored.
    std::string Add(const std::string &account, const std::string &relativePath);
    // Account and relative path of a token; nothing for an unknown or malformed one.
    std::optional<std::pair<std::string, std::string>> Find(const std::string &token) const;

    static bool IsWellFormedToken(const std::string &token);

private:
    bool SaveLocked() const;

    const std::filesystem::path file_;
    mutable std::mutex mutex_;
    std::map<std::string, std::pair<std::string, std::string>> links_;
    std::map<std::uint64_t, std::string> order_; // adding order -> token
    std::uint64_t next_ = 0;
};
