// Sharing against the demo account: buddy sign-in with folder passwords, the folder
// lists the client reads at each listing (GETSHARED, ENCF, GETPROTECTED), GETPERMS, and
// the commands that change passwords, protection and company folders.

#include "link_test_client.h"
#include "running_devserver.h"

#include <gtest/gtest.h>

using namespace devtest;
using namespace testsupport;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// An owner connection changes or asks about shared folders, and further connections sign in as
// buddies to see the effect. The server is started once for each suite; the fixtures derived from
// this class form suites of their own and get a fresh server through the same static pointer, one
// after the other. Tests within a suite therefore share one demo account. Those that change
// protection or a password put it back at the end, and folders they create may remain.
class DevServerSharing : public testing::Test {
protected:
    static void SetUpTestSuite() { server = new RunningDevServer({}, {"--demo"}); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(server->ok()) << server->error;
        owner = std::make_unique<FtpControl>(server->port());
        ASSERT_EQ(owner->SignIn("demo", "demo-pass").code, 230);
    }
    static RunningDevServer *server;
    std::unique_ptr<FtpControl> owner;
};

RunningDevServer *DevServerSharing::server = nullptr;

struct BuddyCase {
    const char *password;
    // The folder this password opens, as the server names it to the client.
    const char *home;
};

class DevServerBuddy : public DevServerSharing, public testing::WithParamInterface<BuddyCase> {};

// A buddy signs in with the owner's account name, and the password alone decides which folder is
// opened.
TEST_P(DevServerBuddy, FolderPasswordSignsInToThatFolderOnly) {
    FtpControl buddy(server->port());
    const FtpReply reply = buddy.SignIn("demo", GetParam().password);
    ASSERT_EQ(reply.code, 230) << reply.text;
    // This word in the sign-in reply sets a buddy's sign-in apart.
    EXPECT_NE(reply.text.find("kompis "), std::string::npos) << reply.text;
    EXPECT_EQ(buddy.Command("PWD").text,
              std::string("257 \"") + GetParam().home + "\" is the current directory.");
    // The shared folder is the top for a buddy. Going up, naming a file elsewhere by its full path
    // and climbing out with ".." are each tried, since each is a different way to reach the rest
    // of the home.
    EXPECT_EQ(buddy.Command("CDUP").code, 550);
    EXPECT_EQ(buddy.Command("SIZE /home/demo").text, "213 0");
    EXPECT_EQ(buddy.Command("SIZE /home/demo/Documents/Welcome.txt").code, 550);
    EXPECT_FALSE(buddy.Download("RETR ../Documents/Welcome.txt"));
    EXPECT_EQ(buddy.Command("SITE CHKMAIL").text, "200 0");
    // A buddy is refused the folder's password, even one who signed in with it; the owner gets it
    // with the same command in the next test.
    EXPECT_EQ(buddy.Command("SITE GETFOLDERPASS Holiday").code, 550);
}

INSTANTIATE_TEST_SUITE_P(Cases, DevServerBuddy,
                         testing::Values(BuddyCase{"holiday-pass", "/home/demo/Holiday"},
                                         BuddyCase{"share-pass", "/home/demo/_XyAQ23__9ui"}));

TEST_F(DevServerSharing, OwnerSignInHasNoKompisAndTheListsOfTheHome) {
    EXPECT_EQ(owner->Command("SITE GETSHARED").text, "200 Holiday");
    // ENCF gives one company folder per number, counted from 1. 550 for the first number past the
    // end is how a client knows the list is complete.
    EXPECT_EQ(owner->Command("SITE ENCF 1").text, "200 Team");
    EXPECT_EQ(owner->Command("SITE ENCF 2").code, 550);
    // An empty list is still a success: the code and its blank with nothing after them.
    EXPECT_EQ(owner->Command("SITE GETPROTECTED").text, "200 ");
    EXPECT_EQ(owner->Command("SITE GETPERMS").code, 200);
    EXPECT_EQ(owner->Command("SITE GETFOLDERPASS Holiday").text, "200 holiday-pass");
    EXPECT_EQ(owner->Command("SITE GETFOLDERPASS Music").code, 550);
    // Below the home the lists are about that folder's children.
    ASSERT_EQ(owner->Command("CWD Music").code, 250);
    // Music has no shared or company folders inside it, so the answers differ from those given in
    // the home a few lines earlier.
    EXPECT_EQ(owner->Command("SITE GETSHARED").text, "200 ");
    EXPECT_EQ(owner->Command("SITE ENCF 1").code, 550);
}

// One buddy connection stays open from before the protection is lifted until after it, so the test
// also shows that lifting it works without a new sign-in.
TEST_F(DevServerSharing, ProtectionMakesAFolderReadOnlyForBuddies) {
    ASSERT_EQ(owner->Command("SITE PROTECT Holiday").code, 200);
    EXPECT_EQ(owner->Command("SITE GETPROTECTED").text, "200 Holiday");
    FtpControl buddy(server->port());
    ASSERT_EQ(buddy.SignIn("demo", "holiday-pass").code, 230);
    // GETPERMS answers 201 for a folder that can only be read and 200 for one that can also be
    // written.
    EXPECT_EQ(buddy.Command("SITE GETPERMS").code, 201);
    EXPECT_EQ(buddy.Command("SITE chklock Beach.jpg").code, 450);
    // Any permanent refusal will do here, whichever step of the upload it comes from.
    EXPECT_GE(buddy.Upload("STOR new.txt", "x").code, 500);
    EXPECT_EQ(buddy.Command("MKD Sub").code, 550);
    EXPECT_EQ(buddy.Command("DELE Beach.jpg").code, 550);
    EXPECT_TRUE(buddy.Download("RETR Beach.jpg")) << "reading stays allowed";
    // The owner is never restricted by protection.
    ASSERT_EQ(owner->Command("CWD Holiday").code, 250);
    EXPECT_EQ(owner->Command("SITE GETPERMS").code, 200);
    EXPECT_EQ(owner->Upload("STOR owner.txt", "o").code, 226);

    // Holiday was protected by its bare name from the home, so the owner returns there before
    // naming it the same way again.
    ASSERT_EQ(owner->Command("CDUP").code, 250);
    ASSERT_EQ(owner->Command("SITE UNPROTECT Holiday").code, 200);
    // The same two requests that were refused above, from the same connection, now succeed.
    EXPECT_EQ(buddy.Command("SITE GETPERMS").code, 200);
    EXPECT_EQ(buddy.Upload("STOR new.txt", "x").code, 226);
}

struct PasswordCase {
    const char *command;
    int expected;
};

class DevServerFolderPasswords : public DevServerSharing, public testing::WithParamInterface<PasswordCase> {};

TEST_P(DevServerFolderPasswords, Answer) {
    // Made directly on disk, and no error if it is already there, as each row runs this line. With
    // the folder in place, a refusal for Projects must be due to the password.
    fs::create_directories(server->Home("demo") / "Projects");
    EXPECT_EQ(owner->Command(GetParam().command).code, GetParam().expected) << GetParam().command;
}

// 201 is the answer when a password is already in use for the account, or when there is nothing to
// change: Music has no password to remove, and share-pass is already set. 550 is for a password
// that breaks the rules or a target that is missing, is a file, lies outside the home or belongs
// to another account. No row succeeds, so the rows do not affect each other.
INSTANTIATE_TEST_SUITE_P(
    Cases, DevServerFolderPasswords,
    testing::Values(
        PasswordCase{"SITE SETFOLDERPASS holiday-pass /home/demo/Projects", 201}, // another folder's
        PasswordCase{"SITE SETFOLDERPASS share-pass /home/demo/Projects", 201},
        PasswordCase{"SITE SETFOLDERPASS demo-pass /home/demo/Projects", 201}, // the account's own
        PasswordCase{"SITE SETFOLDERPASS abc /home/demo/Projects", 550},       // too short
        PasswordCase{"SITE SETFOLDERPASS bad*chars /home/demo/Projects", 550},
        PasswordCase{"SITE SETFOLDERPASS good-pass /home/demo/missing", 550},
        PasswordCase{"SITE SETFOLDERPASS good-pass /home/demo/Documents/Welcome.txt", 550},
        PasswordCase{"SITE SETFOLDERPASS good-pass /home/other", 550},
        PasswordCase{"SITE REMFOLDERPASS /home/demo/Music", 201},
        PasswordCase{"SITE SHAREPASS demo share-pass", 201}, // same as before
        PasswordCase{"SITE SHAREPASS someone new-pass1", 550}));

TEST_F(DevServerSharing, SharingAFolderLetsABuddyInUntilItIsRemoved) {
    fs::create_directories(server->Home("demo") / "Band");
    ASSERT_EQ(owner->Command("SITE SETFOLDERPASS band.pass1 /home/demo/Band").code, 200);
    // Searched for rather than compared, because the list also holds Holiday.
    EXPECT_NE(owner->Command("SITE GETSHARED").text.find("Band"), std::string::npos);
    FtpControl buddy(server->port());
    ASSERT_EQ(buddy.SignIn("demo", "band.pass1").code, 230);
    // A buddy may not end the sharing, and the 200 for the owner on the next line shows that the
    // password was still there to remove.
    EXPECT_EQ(buddy.Command("SITE REMFOLDERPASS /home/demo/Band").code, 202);
    ASSERT_EQ(owner->Command("SITE REMFOLDERPASS /home/demo/Band").code, 200);
    // A new connection, since the removal is tested on a fresh sign-in and not on the buddy
    // already inside.
    FtpControl late(server->port());
    EXPECT_EQ(late.SignIn("demo", "band.pass1").code, 530);
    // The file beside the storage never holds the account password, and is private.
    const auto meta = server->root() / "demo.meta";
    EXPECT_EQ(testsupport::ReadFile(meta).find("demo-pass"), std::string::npos);
    // The bit that lets other users of the machine read the file must be off.
    EXPECT_EQ(fs::status(meta).permissions() & fs::perms::others_read, fs::perms::none);
}

struct LetterCase {
    const char *password;
    int expected;
};

// Each accepted password is also used for a sign-in, so its bytes must survive being stored and
// compared, not just pass the check.
class DevServerPasswordLetters : public DevServerSharing, public testing::WithParamInterface<LetterCase> {};

// Characters count, not bytes, and letters of any script are letters.
TEST_P(DevServerPasswordLetters, SharingAnswer) {
    fs::create_directories(server->Home("demo") / "Letters");
    const std::string password = GetParam().password;
    ASSERT_EQ(owner->Command("SITE SETFOLDERPASS " + password + " /home/demo/Letters").code,
              GetParam().expected)
        << password;
    // A refused password was not set, so there is nothing to sign in with or to remove.
    if (GetParam().expected != 200)
        return;
    FtpControl buddy(server->port());
    EXPECT_EQ(buddy.SignIn("demo", password).code, 230);
    // Leaves the folder without a password for the next row, which uses the same folder on the
    // same server.
    EXPECT_EQ(owner->Command("SITE REMFOLDERPASS /home/demo/Letters").code, 200);
}

// Four times \xC3\x85 is 8 bytes but 4 characters, and so too short; the Greek row is 24 bytes but
// 12 characters, and is accepted. Two literals are cut before "de" because a hex escape takes in
// every hex digit that follows: "\xACde" would be read as one escape.
INSTANTIATE_TEST_SUITE_P(Cases, DevServerPasswordLetters,
                         testing::Values(LetterCase{"\xC3\x85sa-\xC3\x96ljy", 200},           // Åsa-Öljy
                                         LetterCase{"\xC3\x85\xC3\x85\xC3\x85\xC3\x85", 550}, // 4 letters
                                         LetterCase{"\xCE\xB1\xCE\xB2\xCE\xB3\xCE\xB4\xCE\xB5\xCE\xB6"
                                                    "\xCE\xB7\xCE\xB8\xCE\xB9\xCE\xBA\xCE\xBB\xCE\xBC",
                                                    200}, // 12 Greek letters
                                         LetterCase{"abc\xE2\x82\xAC"
                                                    "de",
                                                    550}, // a euro sign
                                         LetterCase{"abc\xC3"
                                                    "de",
                                                    550})); // not UTF-8

// The old password must stop working as soon as the new one is set, so both are tried on new
// connections.
TEST_F(DevServerSharing, SharedFolderPasswordChangeTakesEffect) {
    ASSERT_EQ(owner->Command("SITE SHAREPASS demo share-pass2").code, 200);
    FtpControl oldPass(server->port());
    EXPECT_EQ(oldPass.SignIn("demo", "share-pass").code, 530);
    FtpControl newPass(server->port());
    EXPECT_EQ(newPass.SignIn("demo", "share-pass2").code, 230);
    // Puts the demo password back, as the other tests of this suite use the same server.
    ASSERT_EQ(owner->Command("SITE SHAREPASS demo share-pass").code, 200);
}

TEST_F(DevServerSharing, CompanyFoldersAreWalkedOneByOne) {
    // A folder of its own keeps the demo's company folder Team, which lies in the home, out of the
    // numbering.
    ASSERT_EQ(owner->Command("MKD Firm").code, 257);
    ASSERT_EQ(owner->Command("CWD Firm").code, 250);
    // Each company folder takes two commands in this order: CRCFF with its name, then CRCFG with
    // the group.
    for (const char *name : {"Sales", "Board", "Crew"}) {
        ASSERT_EQ(owner->Command(std::string("SITE CRCFF ") + name).code, 200);
        ASSERT_EQ(owner->Command("SITE CRCFG staff").code, 200);
    }
    // Numbers follow the alphabet and not the order of creation: Sales was made first but comes
    // third.
    EXPECT_EQ(owner->Command("SITE ENCF 1").text, "200 Board");
    EXPECT_EQ(owner->Command("SITE ENCF 2").text, "200 Crew");
    EXPECT_EQ(owner->Command("SITE ENCF 3").text, "200 Sales");
    EXPECT_EQ(owner->Command("SITE ENCF 4").code, 550);
    // The name must stay inside the current folder, so one that climbs out with ".." is refused.
    EXPECT_EQ(owner->Command("SITE CRCFF ../Escape").code, 550);
    // Marks move with a renamed folder and go with a removed one.
    ASSERT_EQ(owner->Command("RNFR Board").code, 350);
    // Renaming Board changes the order to Crew, Directors, Sales, so number 2 is now Directors.
    // Once Crew is removed, Directors moves to 1 and Sales to 2.
    ASSERT_EQ(owner->Command("RNTO Directors").code, 250);
    EXPECT_EQ(owner->Command("SITE ENCF 2").text, "200 Directors");
    ASSERT_EQ(owner->Command("RMD Crew").code, 250);
    EXPECT_EQ(owner->Command("SITE ENCF 2").text, "200 Sales");
}

// It starts a server of its own because it edits the metadata file and restarts, which would
// disturb the connections and state of the shared one.
TEST_F(DevServerSharing, StreamOnlyFolderAnswers205) {
    // Stream-only is set by the administrator in the metadata file.
    RunningDevServer own({}, {"--demo"});
    ASSERT_TRUE(own.ok()) << own.error;
    fs::create_directories(own.Home("demo") / "Radio");
    testsupport::WriteFile(own.Home("demo") / "Radio" / "live.mp3", "mp3");
    std::string meta = testsupport::ReadFile(own.root() / "demo.meta");
    // The line break in front makes sure the section header starts a line of its own, whatever the
    // file ended with.
    meta += "\n[folder Radio]\nstream_only=1\n";
    testsupport::WriteFile(own.root() / "demo.meta", meta);
    // The server is started again after the edit, and the sign-in below comes after that, so the
    // answers reflect the changed file.
    own.Restart();
    ASSERT_TRUE(own.ok()) << own.error;
    FtpControl control(own.port());
    ASSERT_EQ(control.SignIn("demo", "demo-pass").code, 230);
    ASSERT_EQ(control.Command("CWD Radio").code, 250);
    EXPECT_EQ(control.Command("SITE GETPERMS").code, 205);
    // Asked twice, since the answer must stay 205 and not change after the first request.
    EXPECT_EQ(control.Command("SITE GETPERMS").code, 205);
    // A file in a stream-only folder gives 451, while one in a protected folder gives a buddy 450,
    // so a client can tell the two apart. The owner is restricted here too, unlike with
    // protection.
    EXPECT_EQ(control.Command("SITE chklock live.mp3").code, 451);
}

} // namespace
