// Sessions and data relays past their caps, or without a thread to run on: the client
// gets a clear refusal, the places come back, and the relay keeps serving.

#include "fake_link_server.h"
#include "relay/network/proxy_settings.h"
#include "relay/sessions/thread.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <memory>

using namespace relaytest;
using namespace std::chrono;
using testsupport::TcpClient;

namespace {

constexpr char kGreeting[] = "220 Welcome to ZEPHARIN\r\n";
constexpr char kTooMany[] = "421 Too many connections, try again later\r\n";
constexpr char kNoPassive[] = "425 Can't open passive connection\n";

// Greets, answers PASV with a passive reply and everything else with "200 <command>";
// data links stay open until the relay closes them.
FakeStorageServer::LinkHandler PassiveServer() {
    return [](ServerLink &link, const LinkOpening &) {
        ServeCommands(link, "220 srv\r\n", [](const std::string &chunk) -> std::string {
            if (chunk.rfind("STAYUP", 0) == 0)
                return {};
            if (chunk == "PASV\r\n")
                return "227 Entering Passive Mode (10,0,0,5,19,137).\r\n";
            return "200 " + chunk;
        });
    };
}

class CapacityTest : public testing::Test {
protected:
    void SetUp() override { GlobalConnectMode() = ConnectMode::Direct; }
    void TearDown() override { RefuseThreadStartsForTest(0); }

    static RelayLimits Limits(int sessions, int dataRelays) {
        RelayLimits limits;
        limits.sessions = sessions;
        limits.dataRelays = dataRelays;
        return limits;
    }

    // A client that got the greeting and a reply through the link.
    static std::unique_ptr<TcpClient> SignedIn(int relayPort, const std::string &user = "user1") {
        auto client = std::make_unique<TcpClient>(relayPort);
        EXPECT_EQ(client->ReadSome(5s), kGreeting);
        client->Send("USER " + user + "\r\n");
        EXPECT_EQ(client->ReadUntil("\r\n", 10s), "200 USER " + user + "\r\n");
        return client;
    }

    FakeStorageServer server_{PassiveServer(),
                              [](ServerLink &link, const LinkOpening &) { link.Receive(10s); }};
};

TEST_F(CapacityTest, SessionsPastTheCapAreRefusedAndTheirPlacesComeBack) {
    InProcessRelay relay(server_.port(), FastTiming(), "127.0.0.1", Limits(2, 4));
    auto first = SignedIn(relay.port(), "first");
    auto second = SignedIn(relay.port(), "second");
    {
        TcpClient refused(relay.port());
        EXPECT_EQ(refused.ReadToEnd(5s), kTooMany);
    }
    first.reset();
    // The first session ends once the relay sees its client gone; then its place is free.
    std::unique_ptr<TcpClient> third;
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            third = std::make_unique<TcpClient>(relay.port());
            return third->ReadSome(2s) == kGreeting;
        },
        10s));
    third->Send("USER third\r\n");
    EXPECT_EQ(third->ReadUntil("\r\n", 10s), "200 USER third\r\n");
}

// Connections that find no thread are closed without a word; the places they took are
// given back, so as many sessions as the cap allows still run together afterwards.
class RefusedSessionThreadsTest : public CapacityTest, public testing::WithParamInterface<int> {};

TEST_P(RefusedSessionThreadsTest, ConnectionsAreClosedAndTheRelayKeepsServing) {
    InProcessRelay relay(server_.port(), FastTiming(), "127.0.0.1", Limits(2, 4));
    RefuseThreadStartsForTest(GetParam());
    for (int i = 0; i < GetParam(); ++i) {
        TcpClient dropped(relay.port());
        EXPECT_EQ(dropped.ReadToEnd(5s), "");
    }
    auto first = SignedIn(relay.port(), "first");
    auto second = SignedIn(relay.port(), "second");
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusedSessionThreadsTest, testing::Values(1, 2, 5));

TEST_F(CapacityTest, DataRelayWithoutAThreadAnswers425AndLeavesNoListingHold) {
    InProcessRelay relay(server_.port(), FastTiming(), "127.0.0.1", Limits(4, 4));
    auto client = SignedIn(relay.port());
    RefuseThreadStartsForTest(1);
    client->Send("PASV\r\n");
    EXPECT_EQ(client->ReadUntil("\n", 10s), kNoPassive);
    // No data relay runs, so LIST is answered at once instead of being held.
    client->Send("LIST\r\n");
    EXPECT_EQ(client->ReadUntil("\r\n", 2s), "200 LIST\r\n");
    client->Send("PASV\r\n");
    EXPECT_EQ(client->ReadUntil("\n", 10s).substr(0, 4), "227 ");
}

TEST_F(CapacityTest, DataRelaysPastTheCapAnswer425AndTheirPlacesComeBack) {
    RelayTiming timing = FastTiming();
    timing.dataClientWaitMs = 1500; // the announced port is never used: the data relay ends then
    InProcessRelay relay(server_.port(), timing, "127.0.0.1", Limits(4, 1));
    auto first = SignedIn(relay.port(), "first");
    auto second = SignedIn(relay.port(), "second");
    first->Send("PASV\r\n");
    EXPECT_EQ(first->ReadUntil("\n", 10s).substr(0, 4), "227 ");
    second->Send("PASV\r\n");
    EXPECT_EQ(second->ReadUntil("\n", 10s), kNoPassive);
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] {
            second->Send("PASV\r\n");
            return second->ReadUntil("\n", 10s).substr(0, 4) == "227 ";
        },
        10s));
}

} // namespace
