// The accounts file from the command line: --add-account takes the password from standard
// input, an account added as root belongs to the storage root's owner, and a server whose
// accounts file exists but can not be read refuses to start instead of refusing every sign-in.
#include "accounts_file.h"
#include "password_hash.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;
using testsupport::ProgramPath;
using testsupport::RunProgram;
namespace fs = std::filesystem;

namespace {

// Runs the real devserver program once, with `input` as its standard input. A std::nullopt is
// passed on as it is, so that "no input" stays a different case from an empty line.
testsupport::RunResult AddAccount(const fs::path &root, const std::string &name, std::optional<std::string> input) {
    return RunProgram({ProgramPath("devserver"), "--root", root.string(), "--add-account", name}, 30s, {},
                      std::move(input));
}

// Reads the stored hash back through LoadAccounts, so the tests judge what reached the disk and
// not what the program printed. The result is empty when no account has that name, which is how
// the refused cases show that nothing was added. Warnings from loading are dropped.
std::string HashOf(const fs::path &root, const std::string &name) {
    std::string warnings;
    for (const auto &account : LoadAccounts(AccountsFilePath(root), warnings))
        if (account.name == name)
            return account.passwordHash;
    return {};
}

struct PasswordCase {
    const char *what;
    std::optional<std::string> input;
    bool added;
    const char *password; // what the stored hash must verify, when added
};

TEST(AddAccount, ReadsThePasswordFromStandardInput) {
    const PasswordCase cases[] = {
        {"a line", "Secret-1\n", true, "Secret-1"},
        {"a line ended by CR LF", "Secret-2\r\nmore\n", true, "Secret-2"},
        {"no line end", "Secret-3", true, "Secret-3"},
        {"an empty line", "\n", false, nullptr},
        {"no input", std::nullopt, false, nullptr},
    };
    // A new root for each row lets every case add "alice" without meeting the account of an
    // earlier row.
    for (const auto &c : cases) {
        testsupport::TempDir root;
        const auto result = AddAccount(root.path(), "alice", c.input);
        EXPECT_EQ(result.status == 0, c.added) << c.what << ": " << result.err;
        if (c.added) {
            EXPECT_TRUE(VerifyPassword(c.password, HashOf(root.path(), "alice"))) << c.what;
            EXPECT_TRUE(fs::is_directory(root / "alice")) << c.what;
        } else {
            // The message must mention the password; a non-zero status alone would also come from
            // an unrelated failure.
            EXPECT_NE(result.err.find("password"), std::string::npos) << c.what << ": " << result.err;
            EXPECT_TRUE(HashOf(root.path(), "alice").empty()) << c.what;
        }
    }
}

TEST(AddAccount, AsRootLeavesTheFilesToTheOwnerOfTheRoot) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root";
    testsupport::TempDir parent;
    const fs::path root = parent / "storage";
    fs::create_directory(root);
    // Any owner other than 0 does: files simply left to the creating root process would show uid 0
    // below and fail the comparison.
    ASSERT_EQ(chown(root.c_str(), 65534, 65534), 0);
    const auto result = AddAccount(root, "bob", "Secret-4\n");
    ASSERT_EQ(result.status, 0) << result.err;
    // Both things the command creates are checked, the accounts file and the home folder, since
    // each needs its owner set.
    for (const fs::path &written : {AccountsFilePath(root), root / "bob"}) {
        struct stat info {};
        ASSERT_EQ(stat(written.c_str(), &info), 0) << written;
        EXPECT_EQ(info.st_uid, 65534u) << written;
        EXPECT_EQ(info.st_gid, 65534u) << written;
    }
}

TEST(AccountsFile, AnUnreadableFileStopsTheServerAndIsNotReplaced) {
    testsupport::TempDir root;
    // A folder in the file's place can not be read, even by root.
    fs::create_directories(AccountsFilePath(root.path()) / "kept");

    // Port 0 lets the system choose a free port, so the failure can not come from a port already
    // in use.
    const auto start = RunProgram({ProgramPath("devserver"), "--root", root.path().string(), "--listen",
                                   "127.0.0.1:0"},
                                  30s);
    EXPECT_EQ(start.status, 1);
    EXPECT_NE(start.err.find("cannot read " + AccountsFilePath(root.path()).string()), std::string::npos)
        << start.err;
    EXPECT_EQ(start.out.find("listening on"), std::string::npos) << start.out;

    // Adding an account has to read the old file first. Taking an unreadable one for empty would
    // write a new file and lose the existing accounts; the "kept" folder, still there at the end,
    // shows that the path was left alone.
    const auto add = AddAccount(root.path(), "carol", "Secret-5\n");
    EXPECT_EQ(add.status, 1);
    EXPECT_NE(add.err.find("cannot read"), std::string::npos) << add.err;
    EXPECT_TRUE(fs::is_directory(AccountsFilePath(root.path()) / "kept"));
}

} // namespace
