// Folders and names over the control link: PWD/CWD/CDUP, the SIZE access probe, the
// LIST format, changes to the tree, and that no command reaches outside the home folder.

#include "link_test_client.h"
#include "running_devserver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <unistd.h>

using namespace devtest;
using namespace testsupport;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// One server and one folder tree serve all tests of a suite, while each test signs in as alice on
// a fresh control link. Folders and files a test leaves behind stay for the tests after it, so a
// new test should use names of its own. The fixtures derived from this one are suites of their own
// and start their own server.
class DevServerFolders : public testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new RunningDevServer(std::vector<TestAccount>{{"alice", "alice-pass"}, {"bob", "bob-pass"}});
        // A failed start can't stop the suite from here; SetUp checks ok() again and fails each
        // test with the server's error text.
        if (!server->ok())
            return;
        const fs::path home = server->Home("alice");
        fs::create_directories(home / "Music");
        fs::create_directories(server->Home("bob"));
        testsupport::WriteFile(home / "Music" / "song.mp3", "12345");
        testsupport::WriteFile(server->Home("bob") / "private.txt", "bob's");
        testsupport::WriteFile(server->root() / "outside.txt", "outside");
        // Both links sit inside alice's home but lead out of it, one to a folder and one to a
        // file. They show whether the server checks where a path ends up and not just how it is
        // spelled.
        fs::create_directory_symlink(server->Home("bob"), home / "to-bob");
        fs::create_symlink(server->root() / "outside.txt", home / "outside-link");
    }
    static void TearDownTestSuite() {
        delete server;
        // Cleared because the derived suites share this pointer and fill it again in their own
        // set-up.
        server = nullptr;
    }
    // A new link starts in /home/alice, so a CWD in one test doesn't carry over to the next.
    // ASSERT is used since no test can go on without a sign-in.
    void SetUp() override {
        ASSERT_TRUE(server->ok()) << server->error;
        control = std::make_unique<FtpControl>(server->port());
        ASSERT_EQ(control->SignIn("alice", "alice-pass").code, 230);
    }
    static RunningDevServer *server;
    std::unique_ptr<FtpControl> control;
};

RunningDevServer *DevServerFolders::server = nullptr;

// "perms 1 owner group size Mon dd hh:mm name" (or "Mon dd  yyyy"), split for checking.
struct ListingFields {
    std::string head; // permissions to size
    std::string name;
    bool whenIsTime = false;
    bool whenIsYear = false;
};

// Splits at blanks but keeps the name whole, blanks included. For "-rw-r--r-- 1 alice alice 5 Jan
// 02 10:30 song.mp3" the name starts at offset 40, which %n stores in `consumed`.
ListingFields SplitListingLine(const std::string &line) {
    char perms[16] = {}, owner[64] = {}, group[64] = {}, month[8] = {}, when[8] = {};
    int links = 0, day = 0, consumed = 0;
    unsigned long long size = 0;
    ListingFields fields;
    // %n doesn't count towards the result, hence 8 for nine arguments. Each width is one less than
    // its array, leaving room for the closing zero. A line of another shape gives empty fields, on
    // which the caller's comparisons then fail.
    if (std::sscanf(line.c_str(), "%15s %d %63s %63s %llu %7s %d %7s %n", perms, &links, owner, group, &size,
                    month, &day, when, &consumed) != 8)
        return fields;
    fields.head = std::string(perms) + " " + std::to_string(links) + " " + owner + " " + group + " " +
                  std::to_string(size);
    fields.name = line.substr(static_cast<std::size_t>(consumed));
    const std::string w = when;
    // "10:30" counts as a time and "2023" as a year; for anything else both flags stay false.
    fields.whenIsTime = w.size() == 5 && w[2] == ':' && std::isdigit(static_cast<unsigned char>(w[0]));
    fields.whenIsYear = w.size() == 4 && std::all_of(w.begin(), w.end(), [](char c) {
                            return std::isdigit(static_cast<unsigned char>(c));
                        });
    EXPECT_EQ(std::string(month).size(), 3u) << line;
    EXPECT_TRUE(day >= 1 && day <= 31) << line;
    return fields;
}

TEST_F(DevServerFolders, CwdCdupAndPwdMoveInsideTheHomeOnly) {
    EXPECT_EQ(control->Command("CWD Music").code, 250);
    EXPECT_EQ(control->Command("PWD").text, "257 \"/home/alice/Music\" is the current directory.");
    // The first CDUP goes from Music back to the home folder; the second would leave it and is
    // refused.
    EXPECT_EQ(control->Command("CDUP").code, 250);
    EXPECT_EQ(control->Command("CDUP").code, 550) << "/home may not be entered";
    EXPECT_EQ(control->Command("CWD /home/alice/Music").code, 250);
    // The target is a file, so CWD fails, and the PWD after it shows that a refused CWD leaves the
    // current folder alone.
    EXPECT_EQ(control->Command("CWD song.mp3").code, 550);
    EXPECT_EQ(control->Command("PWD").text, "257 \"/home/alice/Music\" is the current directory.");
}

struct SizeCase {
    const char *path;
    const char *expected; // the whole reply, or "positive"
};

// Inherits the server, the tree and the signed-in link, and adds one path with its expected answer
// per run.
class DevServerSizeProbe : public DevServerFolders, public testing::WithParamInterface<SizeCase> {};

TEST_P(DevServerSizeProbe, Answers) {
    const FtpReply reply = control->Command(std::string("SIZE ") + GetParam().path);
    if (std::string(GetParam().expected) == "positive") {
        ASSERT_EQ(reply.code, 213) << reply.text;
        // The size starts at offset 4, behind "213 ". A folder's size is not fixed, so being above
        // zero is all that is asked.
        EXPECT_GT(std::stoll(reply.text.substr(4)), 0);
    } else {
        // Compares as many characters as the case gives, so "550" accepts whatever text the server
        // puts behind the code.
        EXPECT_EQ(reply.text.substr(0, std::string(GetParam().expected).size()), GetParam().expected);
    }
}

// The answers fall into groups: a real size for what lies in the home, "213 0" for the folders
// above it, and 550 for missing paths, another user's home and links leading out.
INSTANTIATE_TEST_SUITE_P(Cases, DevServerSizeProbe,
                         testing::Values(SizeCase{"Music/song.mp3", "213 5"}, SizeCase{"Music", "positive"},
                                         SizeCase{"/home/alice", "positive"}, SizeCase{"/home", "213 0"},
                                         SizeCase{"/", "213 0"}, SizeCase{"missing", "550"},
                                         SizeCase{"/home/bob", "550"}, SizeCase{"to-bob", "550"},
                                         SizeCase{"outside-link", "550"}));

TEST_F(DevServerFolders, SizeOfAFolderThatMayNotBeEnteredIsZero) {
    // Permission bits don't hold root back, so the folder below would still be open to a server
    // running as root.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may enter every folder";
    fs::create_directories(server->Home("alice") / "closed");
    fs::permissions(server->Home("alice") / "closed", fs::perms::none);
    EXPECT_EQ(control->Command("SIZE closed").text, "213 0");
    // The rights are given back so that later tests and the removal of the tree can enter the
    // folder again.
    fs::permissions(server->Home("alice") / "closed", fs::perms::owner_all);
}

TEST_F(DevServerFolders, ListGivesUnixLinesWithCrLf) {
    fs::create_directories(server->Home("alice") / "Old folder");
    testsupport::WriteFile(server->Home("alice") / "Music" / "old song.mp3", std::string(1234, 'x'));
    // 400 days is well past the half year after which a listing shows the year in place of the
    // time. song.mp3 was written at suite start and so still shows a time.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    fs::last_write_time(server->Home("alice") / "Music" / "old song.mp3", old);

    const auto listing = control->Download("LIST Music");
    ASSERT_TRUE(listing);
    std::istringstream lines(*listing);
    std::vector<ListingFields> seen;
    // getline removes the "\n" and leaves the "\r", which is checked and then cut off before the
    // line is split.
    for (std::string line; std::getline(lines, line);) {
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line.back(), '\r') << "lines end in CR LF";
        seen.push_back(SplitListingLine(line.substr(0, line.size() - 1)));
    }
    // Exactly two lines, in name order: "old song.mp3" with the 1234 bytes written above, then
    // "song.mp3" with its 5.
    ASSERT_EQ(seen.size(), 2u) << *listing;
    EXPECT_EQ(seen[0].head, "-rw-r--r-- 1 alice alice 1234");
    EXPECT_EQ(seen[0].name, "old song.mp3");
    EXPECT_TRUE(seen[0].whenIsYear) << "a date older than half a year shows the year";
    EXPECT_EQ(seen[1].head, "-rw-r--r-- 1 alice alice 5");
    EXPECT_EQ(seen[1].name, "song.mp3");
    EXPECT_TRUE(seen[1].whenIsTime);

    // Without a path, LIST shows the current folder, here the home. It holds other entries too, so
    // the checks look for single pieces of text instead of whole lines.
    const auto home = control->Download("LIST");
    ASSERT_TRUE(home);
    EXPECT_NE(home->find("drwxr-xr-x 1 alice alice "), std::string::npos);
    EXPECT_NE(home->find(" Old folder\r\n"), std::string::npos);
    EXPECT_EQ(home->find("to-bob"), std::string::npos) << "links out of the home folder are not listed";
    EXPECT_EQ(home->find("outside-link"), std::string::npos);
    EXPECT_EQ(control->Download("NLST Music"), "old song.mp3\r\nsong.mp3\r\n");
}

// The steps build on each other: the folder made first takes the upload, the file is renamed
// inside it, and RMD at the end has to remove a folder that is not empty.
TEST_F(DevServerFolders, TreeChangesWork) {
    EXPECT_EQ(control->Command("MKD Work").text, "257 \"/home/alice/Work\" created.");
    EXPECT_EQ(control->Upload("STOR Work/a.txt", "a").code, 226);
    EXPECT_EQ(control->Command("RNFR Work/a.txt").code, 350);
    EXPECT_EQ(control->Command("RNTO Work/b.txt").code, 250);
    EXPECT_TRUE(fs::exists(server->Home("alice") / "Work" / "b.txt"));
    // The RNTO before this one used up the RNFR, so the answer is 503 (wrong order) and not 550
    // (refused path).
    EXPECT_EQ(control->Command("RNTO Work/c.txt").code, 503) << "RNTO needs a fresh RNFR";
    EXPECT_EQ(control->Command("DELE Work").code, 550) << "DELE removes files only";
    EXPECT_EQ(control->Command("RMD Work").code, 250) << "RMD takes the folder with its contents";
    EXPECT_FALSE(fs::exists(server->Home("alice") / "Work"));
    // The home folder itself can't be removed, although everything below it can.
    EXPECT_EQ(control->Command("RMD /home/alice").code, 550);
    EXPECT_EQ(control->Command("DELE missing").code, 550);
}

struct EscapeCase {
    const char *command;
};

class DevServerEscapes : public DevServerFolders, public testing::WithParamInterface<EscapeCase> {};

// Each command is refused and nothing outside the home folder changes.
TEST_P(DevServerEscapes, AreRefused) {
    const std::string command = GetParam().command;
    // These four need a passive port first. Without the PASV they could be refused for its lack,
    // and the test would pass without the path having been looked at.
    const bool transfer = command.rfind("RETR", 0) == 0 || command.rfind("STOR", 0) == 0 ||
                          command.rfind("LIST", 0) == 0 || command.rfind("NLST", 0) == 0;
    if (transfer) {
        ASSERT_NE(control->Passive(), 0);
    }
    // No data link is opened, since the refusal is expected on the control link in place of a 150.
    const FtpReply reply = control->Command(command);
    EXPECT_GE(reply.code, 500) << command << " -> " << reply.text;
    // The code alone isn't enough: the files outside must keep their text, no "made" may turn up,
    // and the current folder must still be the home.
    EXPECT_EQ(testsupport::ReadFile(server->root() / "outside.txt"), "outside");
    EXPECT_EQ(testsupport::ReadFile(server->Home("bob") / "private.txt"), "bob's");
    EXPECT_FALSE(fs::exists(server->root() / "made"));
    EXPECT_FALSE(fs::exists(server->Home("bob") / "made"));
    EXPECT_EQ(control->Command("PWD").text, "257 \"/home/alice\" is the current directory.");
}

// The paths try to leave by "..", by absolute path and through the two links. Cases are named by
// number, "Case0" and so on, because test names can't hold the blanks and slashes of the commands.
INSTANTIATE_TEST_SUITE_P(
    Cases, DevServerEscapes,
    testing::Values(EscapeCase{"CWD .."}, EscapeCase{"CWD ../bob"}, EscapeCase{"CWD /home/bob"},
                    EscapeCase{"CWD to-bob"}, EscapeCase{"CWD /etc"}, EscapeCase{"CWD ../../../../.."},
                    EscapeCase{"RETR ../bob/private.txt"}, EscapeCase{"RETR /home/bob/private.txt"},
                    EscapeCase{"RETR to-bob/private.txt"}, EscapeCase{"RETR outside-link"},
                    EscapeCase{"RETR ../../outside.txt"}, EscapeCase{"RETR /etc/passwd"},
                    EscapeCase{"LIST .."}, EscapeCase{"LIST to-bob"}, EscapeCase{"LIST /home/bob"},
                    EscapeCase{"NLST /"}, EscapeCase{"STOR ../made"}, EscapeCase{"STOR ../bob/made"},
                    EscapeCase{"STOR to-bob/made"}, EscapeCase{"STOR outside-link"},
                    EscapeCase{"MKD ../made"}, EscapeCase{"MKD to-bob/made"},
                    EscapeCase{"DELE ../bob/private.txt"}, EscapeCase{"DELE to-bob/private.txt"},
                    EscapeCase{"RMD /home/bob"}, EscapeCase{"RMD .."}, EscapeCase{"RNFR ../bob/private.txt"},
                    EscapeCase{"RNFR to-bob/private.txt"}, EscapeCase{"SIZE ../../outside.txt"},
                    EscapeCase{"MDTM to-bob/private.txt"}),
    [](const testing::TestParamInfo<EscapeCase> &info) { return "Case" + std::to_string(info.index); });

TEST_F(DevServerFolders, RenameCannotMoveOutOrIn) {
    testsupport::WriteFile(server->Home("alice") / "mine.txt", "mine");
    EXPECT_EQ(control->Command("RNFR mine.txt").code, 350);
    EXPECT_EQ(control->Command("RNTO ../bob/mine.txt").code, 550);
    // RNFR is sent anew so that the second RNTO is judged by its target; without a pending RNFR
    // the answer would be 503.
    EXPECT_EQ(control->Command("RNFR mine.txt").code, 350);
    EXPECT_EQ(control->Command("RNTO to-bob/mine.txt").code, 550);
    EXPECT_TRUE(fs::exists(server->Home("alice") / "mine.txt"));
    EXPECT_FALSE(fs::exists(server->Home("bob") / "mine.txt"));
}

TEST_F(DevServerFolders, NulInAPathIsRefused) {
    // The length is given because a string built from the literal alone would stop at the zero
    // byte, as "CWD Mu" without a line end. The 12 bytes include the zero and the CR LF.
    ASSERT_TRUE(control->link().Send(std::string("CWD Mu\0sic\r\n", 12)));
    EXPECT_EQ(control->ReadReply().code, 550);
}

} // namespace
