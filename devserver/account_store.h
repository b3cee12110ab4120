#pragma once

#include "account_metadata.h"
#include "accounts_file.h"
#include "upload_parts.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The live state of one account, shared by all its sessions. `mutex` guards every field
// below it; the metadata is written back after each change.
struct Account {
    AccountConfig config;
    std::filesystem::path home;         // DIR/<name>
    std::filesystem::path metadataFile; // DIR/<name>.meta

    std::mutex mutex;
    AccountMetadata metadata;
    int sessions = 0;      // of the owner
    int buddySessions = 0; // signed in with a folder password; counted apart, so they can not
                           // take the owner's places
    int failuresInRow = 0;
    std::chrono::steady_clock::time_point blockedUntil{};
    std::map<std::string, std::uint64_t> fileLocks; // path relative to home -> session id
    // Uploads in progress: the bytes their temporary files hold, and the net change the
    // finished ones made to the stored bytes (see UploadQuota).
    std::uint64_t uploadingBytes = 0;
    std::int64_t uploadedChange = 0;
    // Cut-off uploads kept for a later session to continue; their files count as stored.
    UploadParts uploadParts;
    // When this account's mail links went into other accounts' Inboxes, within a minute.
    std::deque<std::chrono::steady_clock::time_point> mailsIntoOthers;

    bool SaveMetadataLocked() { return SaveMetadata(metadataFile, metadata); }
};

enum class SignInStatus { Owner, Buddy, WrongPassword, RepeatedFailures, AdministratorLock, TooManySessions };

// How the log names the outcome: "accepted" or "refused (the reason)".
const char *SignInOutcome(SignInStatus status);

struct SignInResult {
    SignInStatus status = SignInStatus::WrongPassword;
    std::shared_ptr<Account> account;
    std::string homeFolder; // relative to the account's home; empty for the owner
};

class AccountStore {
public:
    static constexpr int kFailuresBeforeBlock = 3;
    static constexpr std::chrono::seconds kBlockTime{60};
    static constexpr int kMaxBuddySessions = 8;

    AccountStore(std::filesystem::path root, const std::vector<AccountConfig> &accounts);

    std::shared_ptr<Account> Find(const std::string &name) const;
    std::vector<std::shared_ptr<Account>> All() const;

    // On Owner or Buddy the session is counted; EndSession releases it and its locks.
    SignInResult SignIn(const std::string &name, const std::string &password);
    // Checks the password against a hash that belongs to no account: a name that is no
    // account costs what a wrong password costs, so the time does not tell them apart.
    void CheckWithoutAccount(const std::string &password) const;
    void EndSession(Account &account, std::uint64_t sessionId, bool buddy);

private:
    std::filesystem::path root_;
    const std::string noAccountHash_; // made once, at the start
    std::map<std::string, std::shared_ptr<Account>> accounts_;
};
