#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One section of DIR/accounts.ini.
struct AccountConfig {
    std::string name;
    std::string passwordHash;  // see password_hash.h; never the password itself
    std::uint64_t quotaKb = 0; // 0: no quota
    std::string mail;
    int maxSessions = 4;
    bool locked = false; // administrator lock: sign-ins answer 532
};

// Account names double as folder names under the storage root, so they are kept to
// letters, digits, "_" and "-" (at most 64).
bool IsValidAccountName(std::string_view name);

std::filesystem::path AccountsFilePath(const std::filesystem::path &root);

// True when the file is missing or can be read; otherwise false with the reason in `error`.
// A server that went on without the accounts of a file it can not read would refuse every
// sign-in without a word, and adding an account would replace the file with that one account.
bool AccountsFileReadable(const std::filesystem::path &file, std::string &error);

// All valid sections of the file; a missing file is an empty list. Sections with an
// invalid name or without a password hash are skipped with a line in `warnings`.
std::vector<AccountConfig> LoadAccounts(const std::filesystem::path &file, std::string &warnings);

// Adds the account or updates its password (and quota and mail when given); keeps the
// other accounts and keys as they are. The file is replaced atomically, mode 0600.
bool AddOrUpdateAccount(const std::filesystem::path &file, const std::string &name,
                        const std::string &password, std::optional<std::uint64_t> quotaKb,
                        std::optional<std::string> mail, std::string &error);
