/*
 * Runs the steps of adding an account in order: read the password, update the accounts file, make
 * the home folder, hand both to the storage root's owner. The first failure ends the run, and what
 * earlier steps wrote stays in place.
 */
#include "add_account_command.h"

#include "accounts_file.h"
#include "password_input.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The root's owner takes over what root wrote; false with the reason when it can not.
bool GiveToOwnerOfRoot(const fs::path &root, const std::vector<fs::path> &paths, std::string &error) {
    struct stat rootInfo {};
    if (geteuid() != 0 || ::stat(root.c_str(), &rootInfo) != 0 || rootInfo.st_uid == 0)
        return true;
    for (const auto &path : paths) {
        // lchown changes a symbolic link itself, not the file it points to.
        if (::lchown(path.c_str(), rootInfo.st_uid, rootInfo.st_gid) != 0) {
            error = "cannot give " + path.string() + " to the storage root's owner: " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

} // namespace

int RunAddAccount(const fs::path &root, const ServerOptions::NewAccount &account) {
    std::string error;
    const auto password = ReadNewPassword(account.name, error);
    const fs::path accounts = AccountsFilePath(root);
    const fs::path home = root / account.name;
    std::error_code ec;
    // The short circuit keeps *password from being read when there is none.
    if (!password ||
        !AddOrUpdateAccount(accounts, account.name, *password, account.quotaKb, account.mail, error)) {
        std::fprintf(stderr, "devserver: %s\n", error.c_str());
        return 1;
    }
    // create_directories also returns false for a folder that already exists, so only a set `ec`
    // means failure.
    if (!fs::create_directories(home, ec) && ec) {
        std::fprintf(stderr, "devserver: cannot make the home folder %s: %s\n", home.c_str(),
                     ec.message().c_str());
        return 1;
    }
    // Needed on updates too: the atomic write puts a new file, owned by root, in place of the old
    // one.
    if (!GiveToOwnerOfRoot(root, {accounts, home}, error)) {
        std::fprintf(stderr, "devserver: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
