// The demo account's files through the extension commands that work on them: the
// Inbox flag, thumbnails, edit locks, server-side copies, search, track lists, tags
// and mail links.

#include "link_test_client.h"
#include "running_devserver.h"

#include <gtest/gtest.h>

#include <QImage>
#include <regex>

using namespace devtest;
using namespace testsupport;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Runs a real devserver with demo content and checks its extension commands over FTP control
// connections. One server is started for the whole suite and kept in a static pointer, while each
// test signs in as demo on a connection of its own. Files that one test writes or copies therefore
// stay for the tests after it, but working folder, locks and pending copies belong to the session.
// The parameterised copy suite derives from this fixture and runs the same steps with a server of
// its own. Most checks compare the reply code, then look at the result on disk or by downloading
// it.
class DevServerMedia : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Only erin is listed here; the demo account that the tests sign in with comes from the
        // --demo option.
        server = new RunningDevServer(
            std::vector<TestAccount>{{"erin", "erin-pass", std::nullopt, "erin@mail.test"}}, {"--demo"});
    }
    static void TearDownTestSuite() {
        // Each test's connection is gone by now, because googletest destroys the fixture object,
        // and demo with it, before the suite is torn down.
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs against a
        // server that did not start or without a signed-in session.
        ASSERT_TRUE(server->ok()) << server->error;
        demo = std::make_unique<FtpControl>(server->port());
        ASSERT_EQ(demo->SignIn("demo", "demo-pass").code, 230);
    }
    static std::string Payload(const FtpReply &reply) {
        // Drops the three-digit code and the blank after it: "200 /home/demo/x" gives
        // "/home/demo/x". The length check matters because substr(4) throws on a text shorter than
        // four characters.
        return reply.text.size() > 4 ? reply.text.substr(4) : "";
    }
    static RunningDevServer *server;
    std::unique_ptr<FtpControl> demo;
};

// A static data member that is not inline needs this one definition. It stays null until
// SetUpTestSuite runs.
RunningDevServer *DevServerMedia::server = nullptr;

TEST_F(DevServerMedia, DemoContentIsThere) {
    const fs::path home = server->Home("demo");
    for (const char *file :
         {"Documents/Welcome.txt", "Documents/Project plan.rtf", "Pictures/Hills.jpg", "Pictures/Pattern.png",
          "Music/Morning tone.mp3", "Inbox/Welcome to your storage.txt",
          "_XyAQ23__9ui/Shared with friends.txt", "Holiday/Beach.jpg", "Team/Team rota.csv"})
        EXPECT_TRUE(fs::is_regular_file(home / file)) << file;
    // Decoding the picture proves that it holds real image data, which the file checks above do
    // not show.
    EXPECT_FALSE(QImage(QString::fromStdString((home / "Pictures" / "Hills.jpg").string())).isNull());
}

TEST_F(DevServerMedia, ListingTheInboxClearsTheNewMailFlag) {
    EXPECT_EQ(demo->Command("SITE CHKMAIL").text, "200 1");
    // The listing has to succeed, or the unchanged flag in the next check would prove nothing.
    ASSERT_TRUE(demo->Download("LIST Documents"));
    EXPECT_EQ(demo->Command("SITE CHKMAIL").text, "200 1") << "another folder leaves the flag";
    ASSERT_TRUE(demo->Download("LIST Inbox"));
    EXPECT_EQ(demo->Command("SITE CHKMAIL").text, "200 0");
}

TEST_F(DevServerMedia, ThumbnailIsA96SquareJpegInTheHiddenFolder) {
    ASSERT_EQ(demo->Command("CWD Pictures").code, 250);
    const FtpReply reply = demo->Command("SITE CREATETHUMB Hills.jpg");
    ASSERT_EQ(reply.code, 200) << reply.text;
    const std::string path = Payload(reply);
    // rfind with start position 0 can match only at the very beginning, so this is a prefix test.
    EXPECT_EQ(path.rfind("/home/demo/.thumbs/", 0), 0u) << path;
    const auto bytes = demo->Download("RETR " + path);
    ASSERT_TRUE(bytes);
    const QImage thumb = QImage::fromData(reinterpret_cast<const uchar *>(bytes->data()),
                                          static_cast<int>(bytes->size()), "JPG");
    EXPECT_EQ(thumb.size(), QSize(96, 96));
    EXPECT_EQ(demo->Command("SITE CREATETHUMB Pattern.png").code, 200);
    // The session is in Pictures, so "../Pictures/Hills.jpg" leads back to the picture that worked
    // above. It is still refused: the command takes a name in the current folder, not a path.
    for (const char *bad : {"missing.jpg", "../Documents/Welcome.txt", "../Pictures/Hills.jpg", ""})
        EXPECT_EQ(demo->Command(std::string("SITE CREATETHUMB ") + bad).code, 550) << bad;
    // The name ends in .jpg but the content is no image, so the extension alone must not be
    // enough.
    testsupport::WriteFile(server->Home("demo") / "Pictures" / "fake.jpg", "not a picture");
    EXPECT_EQ(demo->Command("SITE CREATETHUMB fake.jpg").code, 550);
    // Back to the home, since .thumbs lies there and the two listings below use the current
    // folder.
    ASSERT_EQ(demo->Command("CDUP").code, 250);
    EXPECT_EQ(demo->Download("NLST")->find(".thumbs"), std::string::npos) << "hidden without -a";
    EXPECT_NE(demo->Download("LIST -a")->find(".thumbs"), std::string::npos);
}

// Both sessions sign in to the same account, so a refusal with 201 shows that a lock is tied to
// the session and not to the user. The relative and the absolute spelling of the path must mean
// the same lock.
TEST_F(DevServerMedia, EditLocksBelongToOneSessionAndEndWithIt) {
    auto other = std::make_unique<FtpControl>(server->port());
    ASSERT_EQ(other->SignIn("demo", "demo-pass").code, 230);
    EXPECT_EQ(demo->Command("SITE chklock Documents/Welcome.txt").code, 200);
    EXPECT_EQ(demo->Command("SITE acqlock Documents/Welcome.txt").code, 200);
    EXPECT_EQ(demo->Command("SITE acqlock Documents/Welcome.txt").code, 200) << "the holder may ask again";
    EXPECT_EQ(other->Command("SITE chklock /home/demo/Documents/Welcome.txt").code, 201);
    EXPECT_EQ(other->Command("SITE acqlock Documents/Welcome.txt").code, 201);
    // Releasing a lock held by another session answers 200 but changes nothing, which the 201 on
    // the next line proves.
    EXPECT_EQ(other->Command("SITE rellock Documents/Welcome.txt").code, 200);
    EXPECT_EQ(other->Command("SITE acqlock Documents/Welcome.txt").code, 201) << "only the holder releases";
    EXPECT_EQ(demo->Command("SITE rellock /home/demo/Documents/Welcome.txt").code, 200);
    EXPECT_EQ(other->Command("SITE acqlock Documents/Welcome.txt").code, 200);
    // The second session still holds the lock when it quits; only the end of the session can free
    // it.
    EXPECT_EQ(other->Command("QUIT").code, 221);
    EXPECT_TRUE(other->link().WaitClosed(5s));
    // Polls, because the server may drop the lock a moment after the connection closes. Once this
    // succeeds the demo session is the holder again.
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] { return demo->Command("SITE acqlock Documents/Welcome.txt").code == 200; }, 5s));
    EXPECT_EQ(demo->Command("SITE acqlock Documents").code, 550) << "folders are not locked";

    // A session that is cut off without QUIT (a relay that died) gives its locks up too.
    auto lost = std::make_unique<FtpControl>(server->port());
    ASSERT_EQ(lost->SignIn("demo", "demo-pass").code, 230);
    // The demo session got the lock in the polling above and must give it up before the new
    // session can take it.
    EXPECT_EQ(demo->Command("SITE rellock Documents/Welcome.txt").code, 200);
    EXPECT_EQ(lost->Command("SITE acqlock Documents/Welcome.txt").code, 200);
    // Makes sure the lock is really held elsewhere before the cut, or the polling afterwards would
    // succeed at once and show nothing.
    EXPECT_EQ(demo->Command("SITE acqlock Documents/Welcome.txt").code, 201);
    lost.reset();
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] { return demo->Command("SITE acqlock Documents/Welcome.txt").code == 200; }, 5s));
}

// One copy: the arguments of SITE CPFR and SITE CPTO and the reply code that must come out at the
// end.
struct CopyCase {
    const char *from;
    const char *to;
    int expected;
    const char *made; // relative to the home, when it succeeds
};

// The cases share one server and run on the same tree, so a case sees what earlier ones copied.
// Keep that in mind when adding or reordering them.
class DevServerCopies : public DevServerMedia, public testing::WithParamInterface<CopyCase> {};

TEST_P(DevServerCopies, CopyOnTheServer) {
    const auto &c = GetParam();
    const FtpReply from = demo->Command(std::string("SITE CPFR ") + c.from);
    // CPTO is sent only if CPFR was accepted; otherwise the CPFR reply is judged in its place. A
    // case that expects 550 thus passes whichever of the two steps refuses.
    const FtpReply to = from.code == 200 ? demo->Command(std::string("SITE CPTO ") + c.to) : from;
    EXPECT_EQ(to.code, c.expected) << to.text;
    if (*c.made) {
        EXPECT_TRUE(fs::exists(server->Home("demo") / c.made)) << c.made;
    }
}

// A target that ends in a slash keeps the source name, so "Team/" gives Team/Welcome.txt, while
// "Pictures copy" becomes the new folder's name. A file may replace a file, but nothing may
// replace a folder. The cases are named by index, as in Case0, since test names may not hold
// blanks or slashes.
INSTANTIATE_TEST_SUITE_P(
    Cases, DevServerCopies,
    testing::Values(CopyCase{"Documents/Welcome.txt", "Team/", 200, "Team/Welcome.txt"},
                    CopyCase{"Documents/Budget.csv", "/home/demo/Budget copy.csv", 200, "Budget copy.csv"},
                    CopyCase{"Pictures", "Pictures copy", 200, "Pictures copy/Hills.jpg"},
                    CopyCase{"Documents", "Documents/Inner", 550, ""},        // into itself
                    CopyCase{"Documents/Welcome.txt", "Documents/", 550, ""}, // onto itself
                    CopyCase{"Documents/Budget.csv", "Documents/Welcome.txt", 200, "Documents/Welcome.txt"},
                    CopyCase{"Pictures", "Documents", 550, ""},         // over a folder
                    CopyCase{"Documents/Budget.csv", "Music", 550, ""}, // a file over a folder
                    CopyCase{"missing", "x", 550, ""}, CopyCase{"/etc/passwd", "passwd", 550, ""},
                    CopyCase{"Documents/Welcome.txt", "../escaped.txt", 550, ""}),
    [](const testing::TestParamInfo<CopyCase> &info) { return "Case" + std::to_string(info.index); });

// The session is new, so no CPFR is pending on it.
TEST_F(DevServerMedia, CptoWithoutCpfrFails) {
    EXPECT_EQ(demo->Command("SITE CPTO x").code, 550);
}

TEST_F(DevServerMedia, SearchWritesTheResultsFileInTheHome) {
    const FtpReply reply = demo->Command("SITE SEARCH *.MP3");
    ASSERT_EQ(reply.code, 200) << reply.text;
    // Leaves the home so that the download has to name the results file by its full path. The
    // reply gives only the part below the home.
    ASSERT_TRUE(demo->Command("CWD Music").Is(250));
    const auto results = demo->Download("RETR /home/demo/" + Payload(reply));
    ASSERT_TRUE(results);
    // The pattern was in capitals and the files end in .mp3, so a count of 3 also shows that case
    // is ignored.
    EXPECT_NE(results->find("[general]\r\ncount=3\r\n"), std::string::npos) << *results;
    EXPECT_NE(results->find("filename=Evening chord.mp3\r\npath=./Music\r\n"), std::string::npos) << *results;
    EXPECT_NE(results->find("isDirectory=0"), std::string::npos);
    EXPECT_EQ(demo->Command("SITE SEARCH nothing-like-this").code, 201);

    // Without wildcards, part of a name is enough, and folders are found as well as files.
    const auto folders = demo->Command("SITE SEARCH holi");
    ASSERT_EQ(folders.code, 200);
    const auto folderResults = demo->Download("RETR /home/demo/" + Payload(folders));
    EXPECT_NE(folderResults->find("filename=Holiday\r\npath=./Holiday\r\n"), std::string::npos)
        << *folderResults;
    EXPECT_NE(folderResults->find("isDirectory=1"), std::string::npos);
}

TEST_F(DevServerMedia, Mp3ListNamesEveryTrackWithItsFullPath) {
    const FtpReply reply = demo->Command("SITE MP3LIST /home/demo/Music");
    ASSERT_EQ(reply.code, 200) << reply.text;
    const auto list = demo->Download("RETR " + Payload(reply));
    ASSERT_TRUE(list);
    // Compares the whole list, so the order of the tracks and the line end after the last one
    // count too.
    EXPECT_EQ(*list, "/home/demo/Music/Evening chord.mp3\r\n/home/demo/Music/Morning tone.mp3\r\n"
                     "/home/demo/Music/Night bells.mp3\r\n");
    EXPECT_EQ(demo->Command("DELE " + Payload(reply)).code, 250);
    EXPECT_EQ(demo->Command("SITE MP3LIST /home/other").code, 550);
}

TEST_F(DevServerMedia, Getid3GivesTheTags) {
    const FtpReply reply = demo->Command("SITE GETID3 /home/demo/Music/Morning tone.mp3");
    ASSERT_EQ(reply.code, 200) << reply.text;
    EXPECT_EQ(
        reply.text.rfind(
            "200 title=Morning Tone\\&artist=Demo Ensemble\\&album=Demo Tones\\&year=2024\\&duration=", 0),
        0u)
        << reply.text;
    // The duration is the last field, so the number follows the last "=": a text ending in
    // "duration=4" gives 4.
    const int duration = std::stoi(reply.text.substr(reply.text.rfind('=') + 1));
    EXPECT_GE(duration, 3);
    EXPECT_LE(duration, 5);
    EXPECT_EQ(demo->Command("SITE GETID3 Music").code, 550);
}

TEST_F(DevServerMedia, MailALinkReachesLocalInboxesAndTheOutbox) {
    // The message text is uploaded first, under this fixed name; MAILALINK itself carries only the
    // account, the file and the recipients.
    ASSERT_EQ(demo->Upload("STOR .mail_message", "Look at this<br>Bye").code, 226);
    // Inside the argument "=" and "&" are written with a backslash before them, and commas
    // separate the recipients.
    const std::string fields =
        "username\\=demo\\&password\\=demo-pass\\&filename\\=/home/demo/Documents/Budget.csv"
        "\\&recepient\\=erin@mail.test,far@away.test";
    const FtpReply reply = demo->Command("MAILALINK https://portal.test/link " + fields);
    ASSERT_EQ(reply.code, 200) << reply.text;
    std::vector<fs::path> inbox;
    for (const auto &entry : fs::directory_iterator(server->Home("erin") / "Inbox"))
        inbox.push_back(entry.path());
    // Stops here if the count is wrong, because the next line reads the first element.
    ASSERT_EQ(inbox.size(), 1u);
    const std::string mail = testsupport::ReadFile(inbox[0]);
    // The blank line ends the mail's header, and the <br> of the uploaded text has become a line
    // break.
    EXPECT_NE(mail.find("\r\n\r\nLook at this\r\nBye\r\n"), std::string::npos) << mail;
    // Without a portal of its own the server builds the link on the client's address.
    EXPECT_TRUE(std::regex_search(mail, std::regex("\r\nhttps://portal\\.test/link/link/[0-9a-f]{32}\r\n")))
        << mail;
    int outbox = 0;
    for ([[maybe_unused]] const auto &entry : fs::directory_iterator(server->root() / ".outbox" / "demo"))
        ++outbox;
    // One entry for each recipient, the local one included.
    EXPECT_EQ(outbox, 2);
    FtpControl erin(server->port());
    ASSERT_EQ(erin.SignIn("erin", "erin-pass").code, 230);
    EXPECT_EQ(erin.Command("SITE CHKMAIL").text, "200 1");

    // The password in the fields is checked on its own, even though this session is already signed
    // in.
    EXPECT_EQ(
        demo->Command("MAILALINK https://portal.test/link username\\=demo\\&password\\=wrong\\&filename\\="
                      "/home/demo/Documents/Budget.csv\\&recepient\\=erin@mail.test")
            .code,
        530);
    // The password is right this time, so the refusal is about the file, which lies in another
    // account's home.
    EXPECT_EQ(
        demo->Command(
                "MAILALINK https://portal.test/link username\\=demo\\&password\\=demo-pass\\&filename\\="
                "/home/erin/x\\&recepient\\=erin@mail.test")
            .code,
        550);
}

} // namespace
