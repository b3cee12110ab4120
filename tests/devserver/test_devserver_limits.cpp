// Connections that have not signed in: one client address holds only a share of the
// server, so a flood of idle connections from it leaves room for other clients' sign-ins,
// and such connections end within seconds unless they sign in.

#include "link_test_client.h"
#include "running_devserver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <thread>

using namespace devtest;
using namespace testsupport;
using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

constexpr const char *kFlooder = "127.0.0.1";
constexpr const char *kOther = "127.0.0.2";
constexpr int kFlood = 1100; // more than the server's connections in all

enum class Idle { Silent, Keyed };

struct FloodCase {
    const char *name;
    Idle idle;
};

void PrintTo(const FloodCase &flood, std::ostream *out) {
    *out << flood.name;
}

class DevServerFlood : public testing::TestWithParam<FloodCase> {
protected:
    void SetUp() override { ASSERT_TRUE(server.ok()) << server.error; }
    RunningDevServer server{std::vector<TestAccount>{{"alice", "alice-pass"}}};
};

// Silent sockets stand for a plain connection flood; keyed links have passed the key
// exchange and then say nothing.
TEST_P(DevServerFlood, IdleConnectionsFromOneAddressLeaveRoomForAnotherSignIn) {
    std::vector<std::unique_ptr<LinkClient>> flood;
    for (int i = 0; i < kFlood; ++i) {
        auto link = GetParam().idle == Idle::Silent ? LinkClient::Raw(server.port(), kFlooder)
                                                    : LinkClient::Open(server.port(), "4.4", std::nullopt, kFlooder);
        if (link)
            flood.push_back(std::move(link));
    }
    ASSERT_FALSE(flood.empty());

    const auto start = steady_clock::now();
    FtpControl other(server.port(), kOther);
    ASSERT_TRUE(other.ok()) << "no greeting for another address during the flood";
    EXPECT_EQ(other.SignIn("alice", "alice-pass").code, 230);
    EXPECT_LT(steady_clock::now() - start, 5s);
    // The log says what was refused and who signed in, a line at a time, not one per refusal.
    EXPECT_TRUE(server.process().WaitForOutput("sign-in of \"alice\" from 127.0.0.2:", 5s)) << server.process().Stderr();
    const std::string log = server.process().Stderr();
    EXPECT_NE(log.find("connection from 127.0.0.1:"), std::string::npos) << log;
    EXPECT_NE(log.find("refused: too many connections of that address have not signed in"), std::string::npos);
    EXPECT_LT(std::count(log.begin(), log.end(), '\n'), 50) << log;
}

INSTANTIATE_TEST_SUITE_P(Kinds, DevServerFlood,
                         testing::Values(FloodCase{"Silent", Idle::Silent}, FloodCase{"Keyed", Idle::Keyed}),
                         [](const auto &info) { return std::string(info.param.name); });

class DevServerSignInLimit : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.ok()) << server.error; }
    RunningDevServer server{std::vector<TestAccount>{{"alice", "alice-pass"}}};
};

// Each kind of connection that does not get as far as a sign-in ends by itself within
// seconds, while a signed-in session beside them goes on.
TEST_F(DevServerSignInLimit, ConnectionsThatDoNotSignInEndWithinSeconds) {
    FtpControl signedIn(server.port());
    ASSERT_EQ(signedIn.SignIn("alice", "alice-pass").code, 230);

    struct Waiting {
        const char *what;
        std::unique_ptr<LinkClient> link;
    };
    std::vector<Waiting> waiting;
    waiting.push_back({"silent socket", LinkClient::Raw(server.port())});
    auto half = LinkClient::Raw(server.port());
    ASSERT_TRUE(half && half->SendPlain("4.4"));
    waiting.push_back({"half an opening block", std::move(half)});
    waiting.push_back({"keyed link without a command", LinkClient::Open(server.port(), "4.4")});
    auto userOnly = LinkClient::Open(server.port(), "4.4");
    ASSERT_TRUE(userOnly && userOnly->Send("USER alice\r\n"));
    waiting.push_back({"USER without PASS", std::move(userOnly)});
    auto wrong = LinkClient::Open(server.port(), "4.4");
    ASSERT_TRUE(wrong && wrong->Send("USER alice\r\nPASS wrong\r\n"));
    waiting.push_back({"a wrong password, then nothing", std::move(wrong)});

    const auto start = steady_clock::now();
    for (auto &[what, link] : waiting) {
        ASSERT_TRUE(link) << what;
        const auto left = duration_cast<milliseconds>(start + 45s - steady_clock::now());
        EXPECT_TRUE(link->WaitClosed(std::max(left, 0ms))) << what << " still open after 45 s";
    }
    EXPECT_EQ(signedIn.Command("NOOP").code, 200) << "a signed-in session has no such limit";
}

// A data link may be connected well before its opening block: the relay connects when the
// PASV reply passes and sends the block once the client connects to it.
TEST_F(DevServerSignInLimit, ADataLinkMayWaitSilentlyForItsPassivePort) {
    std::filesystem::create_directories(server.Home("alice"));
    { std::ofstream(server.Home("alice") / "note.txt") << "kept"; }
    FtpControl control(server.port());
    ASSERT_EQ(control.SignIn("alice", "alice-pass").code, 230);
    const int passive = control.Passive();
    ASSERT_NE(passive, 0);
    auto data = LinkClient::Raw(server.port());
    ASSERT_TRUE(data);
    std::this_thread::sleep_for(12s); // past the limit of a connection that is not awaited
    ASSERT_TRUE(data->Begin("DC USER alice", passive));
    ASSERT_TRUE(control.link().Send("RETR note.txt\r\n"));
    EXPECT_EQ(control.ReadReply().code, 150);
    EXPECT_EQ(data->ReadToEnd(10s), "kept");
    EXPECT_EQ(control.ReadReply().code, 226);
}

} // namespace
