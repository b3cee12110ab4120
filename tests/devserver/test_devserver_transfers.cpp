// Transfers over data links: byte-identical RETR and STOR with the data link arriving
// before or after the command, the quota, and PASV ports.

#include "link_test_client.h"
#include "running_devserver.h"

#include <gtest/gtest.h>

#include <set>

using namespace devtest;
using namespace testsupport;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The suite shares one server, while each test signs in its own alice session. Files written to
// alice's home therefore outlive the test that wrote them, and tests have to use different names
// or expect to overwrite.
class DevServerTransfers : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The third value is quinn's quota in KiB: one 60 KiB file fits under 100, two do not.
        server = new RunningDevServer(
            std::vector<TestAccount>{{"alice", "alice-pass"}, {"quinn", "quinn-pass", 100}});
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so the tests can use control
        // without checking it.
        ASSERT_TRUE(server->ok()) << server->error;
        control = std::make_unique<FtpControl>(server->port());
        ASSERT_EQ(control->SignIn("alice", "alice-pass").code, 230);
    }
    static RunningDevServer *server;
    std::unique_ptr<FtpControl> control;
};

RunningDevServer *DevServerTransfers::server = nullptr;

struct TransferCase {
    std::size_t size;
    bool linkFirst;
};

class DevServerSizes : public DevServerTransfers, public testing::WithParamInterface<TransferCase> {};

TEST_P(DevServerSizes, RetrAndStorAreByteIdentical) {
    const auto [size, linkFirst] = GetParam();
    const std::string name = "file-" + std::to_string(size) + (linkFirst ? "-a" : "-b");
    // Adding linkFirst to the seed gives the two runs of one size different bytes: 4096 uses seeds
    // 4096 and 4097.
    const std::string content = testsupport::RandomBytes(size, static_cast<unsigned>(size + linkFirst));
    testsupport::WriteFile(server->Home("alice") / name, content);
    const auto downloaded = control->Download("RETR " + name, linkFirst);
    ASSERT_TRUE(downloaded);
    // Comparing inside EXPECT_TRUE keeps a failure from printing up to 1 MiB of random bytes,
    // which EXPECT_EQ would do.
    EXPECT_TRUE(*downloaded == content) << "download of " << size << " bytes differs";

    const FtpReply stored = control->Upload("STOR up-" + name, content, linkFirst);
    EXPECT_EQ(stored.code, 226) << stored.text;
    EXPECT_TRUE(testsupport::ReadFile(server->Home("alice") / ("up-" + name)) == content);
}

INSTANTIATE_TEST_SUITE_P(Cases, DevServerSizes,
                         testing::Values(TransferCase{0, true}, TransferCase{1, true},
                                         TransferCase{4096, true}, TransferCase{1u << 20, true},
                                         TransferCase{0, false}, TransferCase{1, false},
                                         TransferCase{4096, false}, TransferCase{1u << 20, false}),
                         [](const testing::TestParamInfo<TransferCase> &info) {
                             // GoogleTest needs unique names of letters, digits and underscores,
                             // such as "4096_LinkFirst".
                             return std::to_string(info.param.size) +
                                    (info.param.linkFirst ? "_LinkFirst" : "_LinkAfter");
                         });

TEST_F(DevServerTransfers, UploadBeyondTheQuotaIsRefusedWith552) {
    FtpControl quinn(server->port());
    ASSERT_EQ(quinn.SignIn("quinn", "quinn-pass").code, 230);
    EXPECT_EQ(quinn.Upload("STOR fits.bin", std::string(60 * 1024, 'a')).code, 226);
    // 60 KiB stored plus 60 KiB arriving makes 120 KiB, over the limit of 100. The refused file
    // must not appear under its name either.
    EXPECT_EQ(quinn.Upload("STOR too-big.bin", std::string(60 * 1024, 'b')).code, 552);
    EXPECT_FALSE(fs::exists(server->Home("quinn") / "too-big.bin"));
    // Replacing a file counts only the new size.
    EXPECT_EQ(quinn.Upload("STOR fits.bin", std::string(90 * 1024, 'c')).code, 226);
    // Written straight to disk, past the server: 90 + 20 = 110 KiB, so the account is already over
    // its quota and even a single byte must be refused.
    testsupport::WriteFile(server->Home("quinn") / "filler.bin", std::string(20 * 1024, 'd'));
    EXPECT_EQ(quinn.Upload("STOR more.bin", "x").code, 552) << "full before the first byte";
}

TEST_F(DevServerTransfers, EveryPasvGetsAFreshPortAndOnlyTheLastCounts) {
    std::set<int> ports;
    for (int i = 0; i < 5; ++i)
        ports.insert(control->Passive());
    // The set merges equal ports, so a size of 5 means that no port was handed out twice.
    EXPECT_EQ(ports.size(), 5u);
    EXPECT_EQ(ports.count(0), 0u);
    // A data link for a replaced PASV is turned away.
    const int old = control->Passive();
    const int current = control->Passive();
    ASSERT_NE(old, current);
    auto stale = LinkClient::Raw(server->port());
    // The opening of a data link is built by hand here: 128 zero-padded bytes naming the account,
    // then 10 zero-padded bytes with the port in decimal. 13 is the length of "DC USER alice".
    std::string block(128, '\0');
    block.replace(0, 13, "DC USER alice");
    std::string portBlock(10, '\0');
    portBlock.replace(0, std::to_string(old).size(), std::to_string(old));
    stale->SendPlain(block + portBlock);
    EXPECT_TRUE(stale->WaitClosed(5s));
    // Another account's data link may not take this session's port.
    auto foreign = LinkClient::Open(server->port(), "DC USER quinn", current);
    // The port is still the valid one, so only the account name can be the reason for the refusal.
    EXPECT_FALSE(foreign);
}

TEST_F(DevServerTransfers, PasvWithoutADataLinkIsDroppedAfter30Seconds) {
    ASSERT_NE(control->Passive(), 0);
    const auto start = std::chrono::steady_clock::now();
    // The client's 45 s timeout has to outlast the server's 30 s wait, or the 425 would never be
    // read. The bounds of 25 s and 40 s leave room for a slow machine.
    EXPECT_EQ(control->Command("LIST", 45s).code, 425);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GT(waited, 25s);
    EXPECT_LT(waited, 40s);
    EXPECT_EQ(control->Command("NOOP").code, 200);
}

TEST_F(DevServerTransfers, AborEndsTheWaitForADataLink) {
    ASSERT_NE(control->Passive(), 0);
    ASSERT_TRUE(control->link().Send("RETR nothing-comes\r\n"));
    // A missing file is answered at once, without waiting for a data link; 2 s is far below the 30
    // s wait.
    EXPECT_EQ(control->ReadReply(2s).code, 550);
    ASSERT_NE(control->Passive(), 0);
    testsupport::WriteFile(server->Home("alice") / "waiting.bin", "w");
    ASSERT_TRUE(control->link().Send("RETR waiting.bin\r\n"));
    ASSERT_TRUE(control->link().Send("ABOR\r\n"));
    // Two replies are due, 425 for the waiting RETR and then 226 for ABOR. Both must be read, or
    // NOOP would be matched with a leftover reply.
    EXPECT_EQ(control->ReadReply(5s).code, 425);
    EXPECT_EQ(control->ReadReply(5s).code, 226);
    EXPECT_EQ(control->Command("NOOP").code, 200);
}

TEST_F(DevServerTransfers, RestartOffsetResumesADownload) {
    testsupport::WriteFile(server->Home("alice") / "resume.bin", "0123456789");
    ASSERT_EQ(control->Command("REST 4").code, 350);
    // Offset 4 skips "0123", so the download starts at the fifth byte.
    EXPECT_EQ(control->Download("RETR resume.bin"), "456789");
}

TEST_F(DevServerTransfers, AborDuringADownloadEndsIt) {
    // 64 MiB is large enough for the server to be still sending when ABOR arrives, since the test
    // reads only the first bytes.
    testsupport::WriteFile(server->Home("alice") / "large.bin", std::string(64u << 20, 'z'));
    const int port = control->Passive();
    auto data = LinkClient::Open(server->port(), "DC USER alice", port);
    ASSERT_TRUE(data);
    ASSERT_TRUE(control->link().Send("RETR large.bin\r\n"));
    ASSERT_EQ(control->ReadReply().code, 150);
    // Received bytes prove that the transfer is running, so ABOR interrupts the sending and not
    // the wait for a link.
    ASSERT_FALSE(data->ReadSome(5s).empty());
    ASSERT_TRUE(control->link().Send("ABOR\r\n"));
    // The broken-off RETR answers first with 426, then ABOR itself with 226.
    EXPECT_EQ(control->ReadReply(20s).code, 426);
    EXPECT_EQ(control->ReadReply(20s).code, 226);
    EXPECT_EQ(control->Command("NOOP").code, 200);
}

} // namespace
