/*
 * Holds the accounts in memory and decides who may sign in, as owner or with a folder's password.
 * The account map is filled in the constructor and not changed afterwards, so Find and All read it
 * without a lock; what changes within an account is guarded by that account's mutex. A successful
 * SignIn takes a session place, which EndSession must give back with the matching buddy flag.
 */
#include "account_store.h"

#include "password_hash.h"
#include "storage_names.h"

#include <openssl/crypto.h>

namespace fs = std::filesystem;

namespace {

// An empty secret matches nothing, so a folder without a password can not be opened with an empty
// one. CRYPTO_memcmp takes the same time wherever the first difference lies.
bool SameSecret(const std::string &a, const std::string &b) {
    return !a.empty() && a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// The folder a buddy password opens, or nothing.
std::optional<std::string> BuddyFolder(const AccountMetadata &metadata, const std::string &password) {
    // The shared folder's password is tried first, then the folders in path order; if two have the
    // same password, the first one wins.
    if (SameSecret(metadata.sharePassword, password))
        return std::string(kSharedFolderName);
    for (const auto &[path, marks] : metadata.folders)
        if (SameSecret(marks.password, password))
            return path;
    return std::nullopt;
}

} // namespace

AccountStore::AccountStore(fs::path root, const std::vector<AccountConfig> &accounts)
    : root_(std::move(root)), noAccountHash_(HashPassword("no account has this password")) {
    // `root` has been moved from by now, so the body has to use root_.
    for (const auto &config : accounts) {
        auto account = std::make_shared<Account>();
        account->config = config;
        account->home = root_ / config.name;
        account->metadataFile = MetadataPath(root_, config.name);
        account->metadata = LoadMetadata(account->metadataFile);
        accounts_[config.name] = account;
    }
}

std::shared_ptr<Account> AccountStore::Find(const std::string &name) const {
    const auto it = accounts_.find(name);
    return it == accounts_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<Account>> AccountStore::All() const {
    std::vector<std::shared_ptr<Account>> all;
    for (const auto &[name, account] : accounts_)
        all.push_back(account);
    return all;
}

SignInResult AccountStore::SignIn(const std::string &name, const std::string &password) {
    SignInResult result;
    const auto account = Find(name);
    if (!account) {
        CheckWithoutAccount(password);
        return result;
    }
    std::string hash;
    {
        std::lock_guard lock(account->mutex);
        // Both refusals come before the hash check, so even the right password is turned down
        // while they apply.
        if (account->config.locked) {
            result.status = SignInStatus::AdministratorLock;
            return result;
        }
        if (std::chrono::steady_clock::now() < account->blockedUntil) {
            result.status = SignInStatus::RepeatedFailures;
            return result;
        }
        // Copied under the lock, because the check below reads it after the lock is released.
        hash = account->config.passwordHash;
    }
    // The expensive hash runs outside the lock so that other sessions are not held up.
    const bool ownerPassword = VerifyPassword(password, hash);

    std::lock_guard lock(account->mutex);
    std::optional<std::string> buddyFolder;
    if (!ownerPassword) {
        // Tried only when the owner's password did not match, so a password that fits both signs
        // in the owner.
        buddyFolder = BuddyFolder(account->metadata, password);
        // Marks can name a folder that is not on disk; its password then counts as a wrong one.
        if (buddyFolder && !fs::is_directory(account->home / *buddyFolder))
            buddyFolder.reset();
    }
    if (!ownerPassword && !buddyFolder) {
        // The first two failures in a row answer WrongPassword; the third starts the 60-second
        // block and answers RepeatedFailures. The counter restarts at 0, so it takes three more
        // failures after the block to start another.
        if (++account->failuresInRow >= kFailuresBeforeBlock) {
            account->failuresInRow = 0;
            account->blockedUntil = std::chrono::steady_clock::now() + kBlockTime;
            result.status = SignInStatus::RepeatedFailures;
        }
        return result;
    }
    // A right password clears the count even if the session limit then refuses the sign-in.
    account->failuresInRow = 0;
    int &sessions = ownerPassword ? account->sessions : account->buddySessions;
    // With maxSessions 4 the fifth owner session is refused; a limit of 0 refuses every one.
    if (sessions >= (ownerPassword ? account->config.maxSessions : kMaxBuddySessions)) {
        result.status = SignInStatus::TooManySessions;
        return result;
    }
    ++sessions;
    result.status = ownerPassword ? SignInStatus::Owner : SignInStatus::Buddy;
    // Set only on success, so the account pointer stays null in every refused result.
    result.account = account;
    result.homeFolder = ownerPassword ? std::string() : *buddyFolder;
    return result;
}

void AccountStore::CheckWithoutAccount(const std::string &password) const {
    VerifyPassword(password, noAccountHash_);
}

void AccountStore::EndSession(Account &account, std::uint64_t sessionId, bool buddy) {
    std::lock_guard lock(account.mutex);
    int &sessions = buddy ? account.buddySessions : account.sessions;
    if (sessions > 0)
        --sessions;
    // Only locks held under this session's id go; those of the account's other sessions stay.
    for (auto it = account.fileLocks.begin(); it != account.fileLocks.end();)
        it = it->second == sessionId ? account.fileLocks.erase(it) : std::next(it);
}

const char *SignInOutcome(SignInStatus status) {
    switch (status) {
    case SignInStatus::Owner:
        return "accepted";
    case SignInStatus::Buddy:
        return "accepted (a shared folder's password)";
    case SignInStatus::WrongPassword:
        return "refused (unknown account or wrong password)";
    case SignInStatus::RepeatedFailures:
        return "refused (too many failed sign-ins)";
    case SignInStatus::AdministratorLock:
        return "refused (the account is locked)";
    case SignInStatus::TooManySessions:
        return "refused (too many sessions)";
    }
    return "refused";
}
