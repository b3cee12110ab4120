// Buddy sessions (signed in with a folder password) against the owner's rules: copies of
// stream-only folders stay stream-only, buddies can not crowd the owner out of signing in,
// and a read-only share takes neither edit locks nor files from them.

#include "link_test_client.h"
#include "running_devserver.h"

#include <gtest/gtest.h>

using namespace devtest;
using namespace testsupport;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// All tests share one server, so copies, locks and sessions made by one can be seen by the next.
// The session limit is tried on sven alone, which keeps it away from the tests that sign in as
// olga.
class DevServerBuddies : public testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new RunningDevServer(std::vector<TestAccount>{{"olga", "olga-pass"}, {"sven", "sven-pass"}});
        // An ASSERT is not needed here: SetUp() checks ok() again before each test and reports the
        // server's error.
        if (!server->ok())
            return;
        const fs::path olga = server->Home("olga");
        fs::create_directories(olga / "Share" / "Music" / "Tunes");
        WriteFile(olga / "Share" / "Music" / "Tunes" / "song.mp3", "the whole song");
        fs::create_directories(olga / "Locked" / "Album");
        WriteFile(olga / "Locked" / "doc.txt", "owner's text");
        WriteFile(olga / "Locked" / "Album" / "track.mp3", "track");
        // Sections name folders relative to the account's home. A folder with a password can be
        // entered under the owner's name with that password, and its session then sees paths
        // relative to that folder: "Music" for the buddy is "Share/Music" for olga.
        WriteFile(server->root() / "olga.meta", "[folder Share]\npassword=share-pass1\n"
                                                "[folder Share/Music/Tunes]\nstream_only=1\n"
                                                "[folder Locked]\npassword=locked-pass\nprotected=1\n");
        fs::create_directories(server->Home("sven") / "Club");
        WriteFile(server->root() / "sven.meta", "[folder Club]\npassword=club-pass1\n");
        // The tests are to meet a server that started with these folders and metadata files
        // already in place.
        server->Restart();
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(server->ok()) << server->error; }

    // The password alone decides whether this becomes an owner's or a buddy's session. EXPECT is
    // used because ASSERT can not return from a function with a result, so after a failure the
    // caller still gets the control, not signed in.
    static std::unique_ptr<FtpControl> SignedIn(const std::string &user, const std::string &password) {
        auto control = std::make_unique<FtpControl>(server->port());
        const FtpReply reply = control->SignIn(user, password);
        EXPECT_EQ(reply.code, 230) << reply.text;
        return control;
    }

    static RunningDevServer *server;
};

RunningDevServer *DevServerBuddies::server = nullptr;

TEST_F(DevServerBuddies, ACopyOfAFolderHoldingAStreamOnlyFolderKeepsItStreamOnly) {
    auto buddy = SignedIn("olga", "share-pass1");
    ASSERT_FALSE(buddy->Download("RETR Music/Tunes/song.mp3")) << "stream-only to begin with";
    // The mark sits on Music/Tunes, one level below the folder being copied, so the server must
    // carry over the marks of subfolders and not just that of the copied folder itself.
    ASSERT_EQ(buddy->Command("SITE CPFR Music").code, 200);
    ASSERT_EQ(buddy->Command("SITE CPTO MusicCopy").code, 200);
    // Without this check the refusal below could just mean that the song was never copied.
    ASSERT_TRUE(fs::exists(server->Home("olga") / "Share" / "MusicCopy" / "Tunes" / "song.mp3"));
    EXPECT_FALSE(buddy->Download("RETR MusicCopy/Tunes/song.mp3")) << "the copy gave the song away";

    // The owner's copies carry the mark as well.
    auto owner = SignedIn("olga", "olga-pass");
    ASSERT_EQ(owner->Command("SITE CPFR Share/Music").code, 200);
    ASSERT_EQ(owner->Command("SITE CPTO OwnCopy").code, 200);
    // SITE GETPERMS answers for the current folder, hence the CWD before it: 205 in a stream-only
    // folder, 200 in the parent that merely contains one.
    for (const char *copy : {"Share/MusicCopy/Tunes", "OwnCopy/Tunes"}) {
        ASSERT_EQ(owner->Command(std::string("CWD /home/olga/") + copy).code, 250);
        EXPECT_EQ(owner->Command("SITE GETPERMS").code, 205) << copy;
    }
    ASSERT_EQ(owner->Command("CWD /home/olga/OwnCopy").code, 250);
    EXPECT_EQ(owner->Command("SITE GETPERMS").code, 200) << "only the stream-only folder inside";
}

TEST_F(DevServerBuddies, BuddySessionsCanNotCrowdTheOwnerOut) {
    // The vector keeps all eight controls alive. Were each dropped after signing in, the ninth
    // attempt would not meet a full house and the 533 would not be tested.
    std::vector<std::unique_ptr<FtpControl>> buddies;
    for (int i = 0; i < 8; ++i)
        buddies.push_back(SignedIn("sven", "club-pass1"));
    FtpControl oneTooMany(server->port());
    EXPECT_EQ(oneTooMany.SignIn("sven", "club-pass1").code, 533);
    auto owner = SignedIn("sven", "sven-pass");
    EXPECT_EQ(owner->Command("NOOP").code, 200);
}

TEST_F(DevServerBuddies, ABuddyCanNotTakeTheEditLockOfAReadOnlyFile) {
    auto buddy = SignedIn("olga", "locked-pass");
    EXPECT_EQ(buddy->Command("SITE chklock doc.txt").code, 450);
    EXPECT_EQ(buddy->Command("SITE acqlock doc.txt").code, 450);
    auto owner = SignedIn("olga", "olga-pass");
    EXPECT_EQ(owner->Command("SITE acqlock Locked/doc.txt").code, 200) << "the owner is not held off";
    // Gives the lock back, as the server outlives this test. The absolute path names the same file
    // as the relative one used to take the lock.
    EXPECT_EQ(owner->Command("SITE rellock /home/olga/Locked/doc.txt").code, 200);
}

TEST_F(DevServerBuddies, ABuddyLeavesNoTrackListsInAReadOnlyShare) {
    auto reader = SignedIn("olga", "locked-pass");
    EXPECT_EQ(reader->Command("SITE MP3LIST Album").code, 550);
    for (const auto &entry : fs::directory_iterator(server->Home("olga") / "Locked"))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".mp3list_")) << entry.path();
    // The same command works in Share, which has no protected=1, so the 550 above stems from the
    // protection of Locked and not from the command.
    auto writer = SignedIn("olga", "share-pass1");
    EXPECT_EQ(writer->Command("SITE MP3LIST Music").code, 200) << "a share that may be changed takes one";
}

} // namespace
