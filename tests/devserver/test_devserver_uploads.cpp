// Uploads replace a file only when they arrived whole: cut-off, refused and over-quota
// uploads leave the old file byte for byte; a cut-off upload's bytes are kept as the
// account's part of the target, which a later session continues; resumed and appended
// uploads; the quota counted over all uploads of an account at once.

#include "link_test_client.h"
#include "running_devserver.h"

#include <gtest/gtest.h>

#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace devtest;
using namespace testsupport;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMiB = 1024 * 1024;

// The upload temporary files in a folder.
std::vector<fs::path> UploadTempFileList(const fs::path &folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(folder, ec))
        if (entry.path().filename().string().starts_with(".upload-"))
            files.push_back(entry.path());
    return files;
}

int UploadTempFiles(const fs::path &folder) {
    return static_cast<int>(UploadTempFileList(folder).size());
}

// "213 n": the size of the kept part of a cut-off upload; nothing while none is kept.
std::optional<std::uint64_t> PartSize(FtpControl &control, const std::string &path) {
    const FtpReply reply = control.Command("SITE PARTSIZE " + path);
    if (reply.code != 213)
        return std::nullopt;
    return std::stoull(reply.text.substr(4));
}

class DevServerUploads : public testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new RunningDevServer(std::vector<TestAccount>{{"alice", "alice-pass"},
                                                               {"bob", "bob-pass"},
                                                               {"quinn", "quinn-pass", 1000},
                                                               {"paula", "paula-pass", 19968},
                                                               {"rita", "rita-pass", 1000}});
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
    if (cut.how == CutOff::OverQuota) {
        EXPECT_TRUE(WaitUntil([&] { return UploadTempFiles(folder) == 0; }, 20s)) << "temporary file left";
        EXPECT_EQ(other.Command(std::string("SITE PARTSIZE ") + cut.name + "/precious.bin").text,
                  std::string("550 No part of ") + cut.name + "/precious.bin is kept.");
    } else {
        // What arrived stays as the part of precious.bin, for another session to continue.
        std::optional<std::uint64_t> kept;
        EXPECT_TRUE(WaitUntil(
            [&] { return (kept = PartSize(other, std::string(cut.name) + "/precious.bin")).has_value(); },
            20s));
        const auto temps = UploadTempFileList(folder);
        ASSERT_EQ(temps.size(), 1u);
        ASSERT_TRUE(kept);
        EXPECT_LE(*kept, part.size());
        EXPECT_TRUE(ReadFile(temps[0]) == part.substr(0, *kept)) << "the part holds other bytes";
    }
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

// A cut-off upload of t.bin (the new content, cut after kCutAt bytes by ABOR) and what later
// sessions do with its part: continue it from its end or from before, refuse a restart past
// it, drop it with the target deleted, renamed, replaced or completed; another account has
// no part of its own. The target keeps its old bytes until an upload of it completes.
constexpr std::size_t kCutAt = 100 * 1024;

enum class Target { Old, New, Missing };

struct PartStep {
    const char *account; // signs in afresh when it changes
    std::string line;    // a command, or STOR/APPE with the new content from `from`
    int code;
    std::optional<std::size_t> from = std::nullopt;
    // The upload is cut off by ABOR once its temporary file holds this many bytes.
    std::optional<std::size_t> cutWhenHolding = std::nullopt;
};

// STOR or APPE of `bytes`, cut off by ABOR once the temporary file in `folder` holds
// `holding` bytes.
void CutUpload(FtpControl &control, int serverPort, const std::string &user, const fs::path &folder,
               const std::string &line, const std::string &bytes, std::size_t holding) {
    const int port = control.Passive();
    ASSERT_NE(port, 0);
    auto data = LinkClient::Open(serverPort, "DC USER " + user, port);
    ASSERT_TRUE(data);
    ASSERT_TRUE(control.link().Send(line + "\r\n"));
    ASSERT_EQ(control.ReadReply().code, 150);
    ASSERT_TRUE(data->Send(bytes));
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto temps = UploadTempFileList(folder);
            std::error_code ec;
            return temps.size() == 1 && fs::file_size(temps[0], ec) == holding;
        },
        20s))
        << "the upload's bytes did not arrive";
    ASSERT_TRUE(control.link().Send("ABOR\r\n"));
    EXPECT_EQ(control.ReadReply().code, 426);
    EXPECT_EQ(control.ReadReply().code, 226);
}

struct PartCase {
    const char *name;
    std::vector<PartStep> steps;
    std::optional<std::uint64_t> partAfter; // alice's part of t.bin at the end
    Target target;
    const char *logged = ""; // a line the server's log must hold
};

void PrintTo(const PartCase &c, std::ostream *out) {
    *out << c.name;
}

class DevServerUploadParts : public DevServerUploads, public testing::WithParamInterface<PartCase> {};

TEST_P(DevServerUploadParts, ContinueOrDropTheCutOffPart) {
    const PartCase c = GetParam();
    const std::string folderName = std::string("parts-") + c.name;
    const fs::path folder = server->Home("alice") / folderName;
    fs::create_directories(folder);
    fs::create_directories(server->Home("bob") / folderName);
    const std::string oldContent = RandomBytes(64 * 1024, 21);
    const std::string newContent = RandomBytes(256 * 1024, 22);
    WriteFile(folder / "t.bin", oldContent);
    WriteFile(server->Home("bob") / folderName / "t.bin", "bob's own");

    {
        FtpControl cut(server->port());
        ASSERT_EQ(cut.SignIn("alice", "alice-pass").code, 230);
        ASSERT_EQ(cut.Command("CWD " + folderName).code, 250);
        CutUpload(cut, server->port(), "alice", folder, "STOR t.bin", newContent.substr(0, kCutAt), kCutAt);
        if (HasFatalFailure())
            return;
    }

    std::unique_ptr<FtpControl> session;
    std::string signedInAs;
    bool replaced = false; // an upload of t.bin completed, or a rename onto it
    for (const PartStep &step : c.steps) {
        if (step.account != signedInAs) {
            session = std::make_unique<FtpControl>(server->port());
            ASSERT_EQ(session->SignIn(step.account, std::string(step.account) + "-pass").code, 230);
            ASSERT_EQ(session->Command("CWD " + folderName).code, 250);
            signedInAs = step.account;
        }
        if (step.cutWhenHolding) {
            const std::size_t from = step.from.value_or(0);
            CutUpload(*session, server->port(), step.account, folder, step.line,
                      newContent.substr(from, *step.cutWhenHolding - from), *step.cutWhenHolding);
            if (HasFatalFailure())
                return;
            continue;
        }
        const FtpReply reply = step.from ? session->Upload(step.line, newContent.substr(*step.from))
                                         : session->Command(step.line);
        EXPECT_EQ(reply.code, step.code) << step.line << ": " << reply.text;
        replaced = replaced || (step.line.ends_with(" t.bin") && (step.code == 226 || step.code == 250));
        if (!replaced && fs::exists(folder / "t.bin")) {
            EXPECT_TRUE(ReadFile(folder / "t.bin") == oldContent) << "the target changed after " << step.line;
        }
    }

    FtpControl alice(server->port());
    ASSERT_EQ(alice.SignIn("alice", "alice-pass").code, 230);
    EXPECT_EQ(PartSize(alice, folderName + "/t.bin"), c.partAfter);
    EXPECT_EQ(UploadTempFiles(folder), c.partAfter ? 1 : 0) << "a dropped part leaves no file";
    switch (c.target) {
    case Target::Old:
        EXPECT_TRUE(ReadFile(folder / "t.bin") == oldContent);
        break;
    case Target::New:
        EXPECT_TRUE(ReadFile(folder / "t.bin") == newContent) << "not byte-identical";
        break;
    case Target::Missing:
        EXPECT_FALSE(fs::exists(folder / "t.bin"));
        break;
    }
    EXPECT_EQ(ReadFile(server->Home("bob") / folderName / "t.bin"), "bob's own");
    if (*c.logged) {
        EXPECT_TRUE(server->process().WaitForOutput(c.logged, 5s)) << server->process().Stderr();
    }
}

const std::string kRestAtCut = "REST " + std::to_string(kCutAt);

INSTANTIATE_TEST_SUITE_P(
    Cases, DevServerUploadParts,
    testing::Values(
        PartCase{"kept", {{"alice", "NOOP", 200}}, kCutAt, Target::Old},
        PartCase{"continued",
                 {{"alice", "SITE PARTSIZE t.bin", 213},
                  {"alice", kRestAtCut, 350},
                  {"alice", "STOR t.bin", 226, kCutAt}},
                 std::nullopt,
                 Target::New,
                 "upload of \"t.bin\" by \"alice\" (its kept part) resumed at 102400"},
        PartCase{"continuedfromearlier",
                 {{"alice", "REST 1000", 350}, {"alice", "STOR t.bin", 226, 1000}},
                 std::nullopt,
                 Target::New},
        // Continued and cut off again: the part holds what came in both.
        PartCase{"cutagain",
                 {{"alice", "REST 1000", 350},
                  {"alice", "STOR t.bin", 0, 1000, 150 * 1024},
                  {"alice", "SITE PARTSIZE t.bin", 213},
                  {"alice", "REST 153600", 350},
                  {"alice", "STOR t.bin", 226, 150 * 1024}},
                 std::nullopt,
                 Target::New,
                 "(its kept part) resumed at 153600"},
        PartCase{"restbeyondthepart",
                 {{"alice", "REST " + std::to_string(kCutAt + 1), 350}, {"alice", "STOR t.bin", 554, 0}},
                 kCutAt,
                 Target::Old},
        PartCase{"deleted", {{"alice", "DELE t.bin", 250}}, std::nullopt, Target::Missing},
        PartCase{"renamedaway",
                 {{"alice", "RNFR t.bin", 350}, {"alice", "RNTO u.bin", 250}},
                 std::nullopt,
                 Target::Missing},
        PartCase{
            "replacedbyarename",
            {{"alice", "STOR u.bin", 226, 0}, {"alice", "RNFR u.bin", 350}, {"alice", "RNTO t.bin", 250}},
            std::nullopt,
            Target::New},
        PartCase{"replacedbyanupload", {{"alice", "STOR t.bin", 226, 0}}, std::nullopt, Target::New},
        // The part goes with its folder, and a new folder of that name has none.
        PartCase{"folderremoved",
                 {{"alice", "CWD ..", 250},
                  {"alice", "RMD parts-folderremoved", 250},
                  {"alice", "MKD parts-folderremoved", 257}},
                 std::nullopt,
                 Target::Missing},
        // Another account's session sees no part and continues nothing: REST is about its own file.
        PartCase{"otheraccount",
                 {{"bob", "SITE PARTSIZE t.bin", 550},
                  {"bob", kRestAtCut, 350},
                  {"bob", "STOR t.bin", 554, kCutAt}},
                 kCutAt,
                 Target::Old}),
    [](const testing::TestParamInfo<PartCase> &info) { return std::string(info.param.name); });

// A kept part takes room like a stored file; continuing it counts its bytes once.
TEST_F(DevServerUploads, KeptPartsCountAgainstTheQuotaOnce) {
    const std::string content = RandomBytes(900 * 1024, 31);
    FtpControl control(server->port());
    ASSERT_EQ(control.SignIn("rita", "rita-pass").code, 230);
    CutUpload(control, server->port(), "rita", server->Home("rita"), "STOR big.bin",
              content.substr(0, 600 * 1024), 600 * 1024);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(control.Command("SITE getsp").text, "200 400 1000");
    EXPECT_EQ(control.Upload("STOR other.bin", RandomBytes(500 * 1024, 32)).code, 552);
    ASSERT_EQ(control.Command("REST 614400").code, 350);
    EXPECT_EQ(control.Upload("STOR big.bin", content.substr(600 * 1024)).code, 226);
    EXPECT_TRUE(ReadFile(server->Home("rita") / "big.bin") == content);
    EXPECT_EQ(control.Command("SITE getsp").text, "200 100 1000");
}

TEST_F(DevServerUploads, ResumedDownloadLogsItsOffset) {
    WriteFile(server->Home("alice") / "resumed-download.txt", "0123456789");
    FtpControl control(server->port());
    ASSERT_EQ(control.SignIn("alice", "alice-pass").code, 230);
    ASSERT_EQ(control.Command("REST 4").code, 350);
    EXPECT_EQ(control.Download("RETR resumed-download.txt"), std::optional<std::string>("456789"));
    EXPECT_TRUE(
        server->process().WaitForOutput("download of \"resumed-download.txt\" by \"alice\" resumed at 4", 5s))
        << server->process().Stderr();
}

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
