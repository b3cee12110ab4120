// Uploads replace a file only when they arrived whole: cut-off, refused and over-quota
// uploads leave the old file byte for byte; resumed and appended uploads; the quota
// counted over all uploads of an account at once.

#include "link_test_client.h"
#include "running_devserver.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>

using namespace devtest;
using namespace testsupport;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMiB = 1024 * 1024;

// The upload temporary files in a folder.
int UploadTempFiles(const fs::path &folder) {
    int count = 0;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(folder, ec))
        count += entry.path().filename().string().starts_with(".upload-");
    return count;
}

class DevServerUploads : public testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new RunningDevServer(std::vector<TestAccount>{
            {"alice", "alice-pass"}, {"quinn", "quinn-pass", 1000}, {"paula", "paula-pass", 19968}});
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(server->ok()) << server->error; }

    static RunningDevServer *server;
};

RunningDevServer *DevServerUploads::server = nullptr;

enum class CutOff { DataLinkReset, Abor, ControlLinkDropped, OverQuota };

struct CutOffCase {
    const char *name;
    CutOff how;
};

class DevServerCutOffUploads : public DevServerUploads, public testing::WithParamInterface<CutOffCase> {};

// "precious.bin" is uploaded again and the new upload fails half-way.
TEST_P(DevServerCutOffUploads, LeaveTheOldFileAsItWas) {
    const CutOffCase cut = GetParam();
    const std::string user = cut.how == CutOff::OverQuota ? "quinn" : "alice";
    const fs::path folder = server->Home(user) / cut.name;
    fs::create_directories(folder);
    const std::string precious = RandomBytes(600 * 1024, 7);
    WriteFile(folder / "precious.bin", precious);

    FtpControl control(server->port());
    ASSERT_EQ(control.SignIn(user, user + "-pass").code, 230);
    ASSERT_EQ(control.Command(std::string("CWD ") + cut.name).code, 250);
    const int port = control.Passive();
    ASSERT_NE(port, 0);
    auto data = LinkClient::Open(server->port(), "DC USER " + user, port);
    ASSERT_TRUE(data);
    ASSERT_TRUE(control.link().Send("STOR precious.bin\r\n"));
    ASSERT_EQ(control.ReadReply().code, 150);
    const std::string part = RandomBytes(300 * 1024, 8);
    ASSERT_TRUE(data->Send(part));

    // While it runs the upload is nowhere to be seen, not even in a listing of everything.
    ASSERT_TRUE(WaitUntil([&] { return UploadTempFiles(folder) == 1; }, 10s));
    FtpControl other(server->port());
    ASSERT_EQ(other.SignIn(user, user + "-pass").code, 230);
    const auto listing = other.Download(std::string("LIST -a ") + cut.name);
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->find(".upload-"), std::string::npos) << *listing;
    EXPECT_EQ(ReadFile(folder / "precious.bin"), precious) << "the old file is untouched meanwhile";

    std::optional<int> expectedCode;
    switch (cut.how) {
    case CutOff::DataLinkReset: {
        linger hard{1, 0};
        setsockopt(data->fd(), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        data->Close();
        expectedCode = 426;
        break;
    }
    case CutOff::Abor:
        ASSERT_TRUE(control.link().Send("ABOR\r\n"));
        expectedCode = 426;
        break;
    case CutOff::ControlLinkDropped:
        control.link().Close();
        data->ShutdownWrite(); // then the data link ends as if complete
        break;
    case CutOff::OverQuota:
        data->Send(RandomBytes(800 * 1024, 9)); // the server may close the link before the end
        data->ShutdownWrite();
        expectedCode = 552;
        break;
    }
    if (expectedCode) {
        EXPECT_EQ(control.ReadReply(20s).code, *expectedCode);
    }
    EXPECT_TRUE(WaitUntil([&] { return UploadTempFiles(folder) == 0; }, 20s)) << "temporary file left";
    EXPECT_TRUE(ReadFile(folder / "precious.bin") == precious) << "the old file changed";
    EXPECT_EQ(other.Command("NOOP").code, 200);
}

INSTANTIATE_TEST_SUITE_P(Cases, DevServerCutOffUploads,
                         testing::Values(CutOffCase{"reset", CutOff::DataLinkReset},
                                         CutOffCase{"abor", CutOff::Abor},
                                         CutOffCase{"dropped", CutOff::ControlLinkDropped},
                                         CutOffCase{"quota", CutOff::OverQuota}),
                         [](const testing::TestParamInfo<CutOffCase> &info) { return info.param.name; });

TEST_F(DevServerUploads, ACompleteUploadReplacesTheFileAndKeepsItsPermissions) {
    const fs::path file = server->Home("alice") / "private.txt";
    WriteFile(file, "old text");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    FtpControl control(server->port());
    ASSERT_EQ(control.SignIn("alice", "alice-pass").code, 230);
    EXPECT_EQ(control.Upload("STOR private.txt", "new text, longer").code, 226);
    EXPECT_EQ(ReadFile(file), "new text, longer");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(UploadTempFiles(server->Home("alice")), 0);
}

struct ResumeCase {
    const char *name;
    const char *before; // the REST line, or none
    const char *command;
    int code;
    const char *result;
};

class DevServerResumedUploads : public DevServerUploads, public testing::WithParamInterface<ResumeCase> {};

// Resumed and appended uploads write to a copy of the old file's first bytes.
TEST_P(DevServerResumedUploads, ContinueACopyOfTheFile) {
    const ResumeCase c = GetParam();
    const std::string name = std::string("resume-") + c.name + ".txt";
    WriteFile(server->Home("alice") / name, "0123456789");
    FtpControl control(server->port());
    ASSERT_EQ(control.SignIn("alice", "alice-pass").code, 230);
    if (*c.before) {
        ASSERT_EQ(control.Command(c.before).code, 350);
    }
    EXPECT_EQ(control.Upload(std::string(c.command) + " " + name, "abc").code, c.code);
    EXPECT_EQ(ReadFile(server->Home("alice") / name), c.result);
    EXPECT_EQ(UploadTempFiles(server->Home("alice")), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, DevServerResumedUploads,
                         testing::Values(ResumeCase{"rest", "REST 4", "STOR", 226, "0123abc"},
                                         ResumeCase{"restatend", "REST 10", "STOR", 226, "0123456789abc"},
                                         ResumeCase{"appe", "", "APPE", 226, "0123456789abc"},
                                         ResumeCase{"restbeyond", "REST 11", "STOR", 554, "0123456789"}),
                         [](const testing::TestParamInfo<ResumeCase> &info) { return info.param.name; });

// Four uploads of 15 MiB at once under a quota of 19.5 MiB: the bytes of all of them
// count as they arrive, so at most one fits.
TEST_F(DevServerUploads, ParallelUploadsTogetherStayWithinTheQuota) {
    const std::string content = RandomBytes(15 * kMiB, 11);
    std::vector<int> codes(4);
    std::vector<std::thread> uploads;
    for (int i = 0; i < 4; ++i)
        uploads.emplace_back([&, i] {
            FtpControl control(server->port());
            if (control.SignIn("paula", "paula-pass").code == 230)
                codes[i] = control.Upload("STOR big-" + std::to_string(i) + ".bin", content).code;
        });
    for (auto &upload : uploads)
        upload.join();
    std::uintmax_t stored = 0;
    int complete = 0;
    for (const auto &entry : fs::recursive_directory_iterator(server->Home("paula")))
        stored += entry.is_regular_file() ? entry.file_size() : 0;
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(codes[i] == 226 || codes[i] == 552) << "upload " << i << ": " << codes[i];
        complete += codes[i] == 226;
        if (codes[i] == 226) {
            EXPECT_TRUE(ReadFile(server->Home("paula") / ("big-" + std::to_string(i) + ".bin")) == content);
        }
    }
    EXPECT_LE(complete, 1);
    EXPECT_LE(stored, 19968u * 1024u);
}

TEST_F(DevServerUploads, TemporaryNamesBelongToTheServer) {
    FtpControl control(server->port());
    ASSERT_EQ(control.SignIn("alice", "alice-pass").code, 230);
    EXPECT_EQ(control.Upload("STOR .upload-0123456789abcdef.part", "x").code, 553);
    WriteFile(server->Home("alice") / "plain.txt", "p");
    EXPECT_EQ(control.Command("RNFR plain.txt").code, 350);
    EXPECT_EQ(control.Command("RNTO .upload-0123456789abcdef.part").code, 550);
}

TEST_F(DevServerUploads, UploadsCutOffByAStopAreRemovedAtTheNextStart) {
    const fs::path leftover = server->Home("alice") / "sub" / ".upload-00112233445566ff.part";
    const fs::path lookalike = server->Home("alice") / ".upload-mine.part";
    fs::create_directories(leftover.parent_path());
    WriteFile(leftover, "half");
    WriteFile(lookalike, "mine");
    server->Restart();
    ASSERT_TRUE(server->ok()) << server->error;
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_TRUE(fs::exists(lookalike));
}

} // namespace
