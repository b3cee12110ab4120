// Sign-in replies the client tells apart: 230, 530, 531 (repeated failures), 532
// (administrator lock) and 533 (too many sessions), and nothing before a sign-in.

#include "link_test_client.h"
#include "running_devserver.h"

#include <gtest/gtest.h>

using namespace devtest;
using namespace testsupport;
using namespace std::chrono_literals;

namespace {

// Signs in over control links to a development server and checks the reply code for good, wrong,
// blocked, locked and surplus sign-ins. The server is a plain member, so the test framework builds
// a new one for each test, and failure counts, locks and session limits set in one test cannot
// reach the next. Tests that change an account key do so first, then restart the server, and open
// their links only after that. A server that did not start fails in SetUp, which keeps the test
// body from running.
class DevServerSignIn : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.ok()) << server.error; }
    RunningDevServer server{std::vector<TestAccount>{{"alice", "alice-pass"}, {"carol", "carol-pass"}}};
};

TEST_F(DevServerSignIn, RightPasswordGives230AndTheHomeFolder) {
    FtpControl control(server.port());
    ASSERT_TRUE(control.ok());
    const FtpReply reply = control.SignIn("alice", "alice-pass");
    EXPECT_EQ(reply.code, 230) << reply.text;
    EXPECT_EQ(reply.text.find("kompis "), std::string::npos);
    EXPECT_EQ(control.Command("PWD").text, "257 \"/home/alice\" is the current directory.");
}

TEST_F(DevServerSignIn, WrongPasswordAndUnknownAccountGive530) {
    FtpControl control(server.port());
    EXPECT_EQ(control.SignIn("alice", "wrong").code, 530);
    // An unknown name gets the same code as a wrong password, so the reply does not tell which
    // accounts exist.
    EXPECT_EQ(control.SignIn("nobody", "alice-pass").code, 530);
    EXPECT_EQ(control.SignIn("alice", "alice-pass").code, 230); // the same link may try again
}

TEST_F(DevServerSignIn, CommandsBeforeSignInAreRefused) {
    FtpControl control(server.port());
    for (const char *command : {"PWD", "LIST", "PASV", "RETR x", "SITE getsp", "CWD /"})
        EXPECT_EQ(control.Command(command).code, 530) << command;
    EXPECT_EQ(control.Command("PASS alice-pass").code, 503); // no USER yet
}

TEST_F(DevServerSignIn, ThreeFailuresInARowBlockTheAccountFor531) {
    FtpControl control(server.port());
    EXPECT_EQ(control.SignIn("alice", "wrong1").code, 530);
    EXPECT_EQ(control.SignIn("alice", "wrong2").code, 530);
    // The third failure is itself answered with 531: failures one and two give 530, and the block
    // already shows in the reply that triggers it.
    EXPECT_EQ(control.SignIn("alice", "wrong3").code, 531);
    FtpControl other(server.port());
    // This is a new link, so the block belongs to the account and not to the connection that
    // failed.
    EXPECT_EQ(other.SignIn("alice", "alice-pass").code, 531) << "blocked for a while, right password or not";
    // Only that account is blocked.
    EXPECT_EQ(other.SignIn("carol", "carol-pass").code, 230);
}

TEST_F(DevServerSignIn, ASuccessResetsTheFailureCount) {
    FtpControl first(server.port());
    EXPECT_EQ(first.SignIn("alice", "wrong1").code, 530);
    EXPECT_EQ(first.SignIn("alice", "wrong2").code, 530);
    EXPECT_EQ(first.SignIn("alice", "alice-pass").code, 230);
    FtpControl second(server.port());
    // Without the reset this would be failure three, after wrong1 and wrong2, and give 531. With
    // it the count starts again at one, hence 530.
    EXPECT_EQ(second.SignIn("alice", "wrong3").code, 530);
}

TEST_F(DevServerSignIn, AdministratorLockGives532) {
    server.SetAccountKey("alice", "locked", "1");
    server.Restart();
    ASSERT_TRUE(server.ok()) << server.error;
    FtpControl control(server.port());
    EXPECT_EQ(control.SignIn("alice", "alice-pass").code, 532);
    EXPECT_EQ(control.SignIn("carol", "carol-pass").code, 230);
}

TEST_F(DevServerSignIn, SessionsBeyondTheMaximumGet533UntilOneEnds) {
    server.SetAccountKey("alice", "max_sessions", "2");
    server.Restart();
    ASSERT_TRUE(server.ok()) << server.error;
    FtpControl one(server.port());
    FtpControl two(server.port());
    ASSERT_EQ(one.SignIn("alice", "alice-pass").code, 230);
    ASSERT_EQ(two.SignIn("alice", "alice-pass").code, 230);
    FtpControl three(server.port());
    EXPECT_EQ(three.SignIn("alice", "alice-pass").code, 533);
    EXPECT_EQ(one.Command("QUIT").code, 221);
    EXPECT_TRUE(one.link().WaitClosed(5s));
    // The sign-in is retried because the server may release the ended session slightly after its
    // link closes. The same third link is used throughout, so a 533 must leave it open for another
    // try.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return three.SignIn("alice", "alice-pass").code == 230; }, 5s));
}

TEST_F(DevServerSignIn, AccountsFileHoldsNoPasswordInClear) {
    const std::string text = testsupport::ReadFile(server.root() / "accounts.ini");
    EXPECT_EQ(text.find("alice-pass"), std::string::npos);
    EXPECT_NE(text.find("pbkdf2-sha256$"), std::string::npos);
    EXPECT_EQ(std::filesystem::status(server.root() / "accounts.ini").permissions() &
                  std::filesystem::perms::group_read,
              std::filesystem::perms::none);
}

} // namespace
