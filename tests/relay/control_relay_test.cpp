// The control channel against fake storage servers, with the relay running in-process.

#include "fake_link_server.h"
#include "relay/network/proxy_settings.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <optional>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using namespace relaytest;
using namespace std::chrono;
using testsupport::TcpClient;

namespace {

// A TcpClient plays the user's program, the relay runs between, and fake servers with scripted
// handlers record the links and lookups they receive. Tests create the servers first, then the
// relay with the default server's port, then the client; destruction runs the other way, so the
// relay goes before the servers it talks to. Handlers share captured locals with the test body,
// guarded by atomics, a mutex or the order of messages. Timed checks depend on the values from
// FastTiming(), so changing those can break them.
constexpr char kGreeting[] = "220 Welcome to ZEPHARIN\r\n";

// A server that greets and answers every command with "200 <command>".
std::string EchoReply(const std::string &chunk) {
    // The relay sends STAYUP by itself when idle. Echoing it would put a "200 STAYUP" among the
    // replies that a test is waiting for.
    if (chunk.rfind("STAYUP", 0) == 0)
        return {};
    // The chunk still carries its line end, so none is added: "PWD\r\n" becomes "200 PWD\r\n".
    return "200 " + chunk;
}

FakeStorageServer::LinkHandler EchoServer(const std::string &greeting) {
    // The greeting is captured by value because the handler runs long after this call has
    // returned.
    return [greeting](ServerLink &link, const LinkOpening &) { ServeCommands(link, greeting, EchoReply); };
}

class ControlRelayTest : public testing::Test {
protected:
    // The connect mode is global to the process, so it is set before each test and does not depend
    // on what ran earlier.
    void SetUp() override { GlobalConnectMode() = ConnectMode::Direct; }
};

TEST_F(ControlRelayTest, WaitingClientGetsTheRelaysGreetingAfterASecondAndNeverTheServers) {
    FakeStorageServer server(EchoServer("220 the server's own greeting\r\n"));
    // Without FastTiming() the relay keeps its default waits, which are what this test measures.
    InProcessRelay relay(server.port());
    TcpClient client(relay.port());
    // The clock starts only after the client has connected, so a little of the relay's second may
    // already be over; the lower bound of 950 ms allows for that.
    const auto start = steady_clock::now();
    const std::string greeting = client.ReadSome(5s);
    const auto waited = steady_clock::now() - start;
    EXPECT_EQ(greeting, kGreeting);
    EXPECT_GE(waited, 950ms);
    EXPECT_LT(waited, 2500ms);

    client.Send("USER user1\r\n");
    const std::string reply = client.ReadUntil("\r\n", 10s);
    // The server's own greeting also ends in a line break, so had it been passed on, this read
    // would return it in place of the USER reply.
    EXPECT_EQ(reply, "200 USER user1\r\n");
    client.Send("PWD\r\n");
    EXPECT_EQ(client.ReadUntil("\r\n", 5s), "200 PWD\r\n");
}

TEST_F(ControlRelayTest, UserLookupSendsTheSessionToTheNamedServer) {
    FakeStorageServer named(EchoServer("220 named\r\n"));
    // The third argument is the answer to the user lookup; "SRVNM" followed by an address sends
    // the session to that server.
    FakeStorageServer defaultServer(EchoServer("220 default\r\n"), {}, "SRVNM " + named.address() + "\r\n");
    InProcessRelay relay(defaultServer.port(), FastTiming());
    TcpClient client(relay.port());
    EXPECT_EQ(client.ReadSome(5s), kGreeting);
    client.Send("USER user1\r\n");
    EXPECT_EQ(client.ReadUntil("\r\n", 10s), "200 USER user1\r\n");

    EXPECT_EQ(defaultServer.LookupRequests(), std::vector<std::string>{"USRNM user1\r\n"});
    // The default server serves the lookup only: it sees no link, and the named server gets the
    // single control link.
    EXPECT_TRUE(defaultServer.Openings().empty());
    ASSERT_EQ(named.Openings().size(), 1u);
    EXPECT_EQ(named.Openings()[0].kind, "4.4");
}

// A client that speaks first with its USER line is greeted at once and served as one that
// waited: the account's server is looked up by the whole name, however the line arrives.
struct EarlyUserCase {
    const char *name;
    std::vector<std::string> pieces; // written one after another
    std::string forwarded;           // what the named server receives first
};

void PrintTo(const EarlyUserCase &early, std::ostream *out) {
    *out << early.name;
}

class EarlyUserTest : public ControlRelayTest, public testing::WithParamInterface<EarlyUserCase> {};

TEST_P(EarlyUserTest, IsGreetedAndLookedUpByTheWholeName) {
    std::string firstReceived;
    std::mutex mutex;
    FakeStorageServer named([&](ServerLink &link, const LinkOpening &) {
        link.Send("220 named\r\n");
        const std::string chunk = link.Receive(10s);
        {
            std::lock_guard lock(mutex);
            firstReceived = chunk;
        }
        link.Send("331 answer\r\n");
        link.Receive(10s);
    });
    FakeStorageServer defaultServer(EchoServer("220 default\r\n"), {}, "SRVNM " + named.address() + "\r\n");
    InProcessRelay relay(defaultServer.port(), FastTiming());
    TcpClient client(relay.port());
    for (const std::string &piece : GetParam().pieces) {
        ASSERT_TRUE(client.Send(piece));
        std::this_thread::sleep_for(30ms); // each piece its own read on the relay's side
    }
    EXPECT_EQ(client.ReadUntil("answer\r\n", 10s), std::string(kGreeting) + "331 answer\r\n");
    EXPECT_EQ(defaultServer.LookupRequests(), std::vector<std::string>{"USRNM user1\r\n"});
    EXPECT_TRUE(defaultServer.Openings().empty());
    std::lock_guard lock(mutex);
    EXPECT_EQ(firstReceived, GetParam().forwarded);
}

INSTANTIATE_TEST_SUITE_P(
    FirstLines, EarlyUserTest,
    testing::Values(EarlyUserCase{"Whole", {"USER user1\r\n"}, "USER user1\r\n"},
                    EarlyUserCase{"WithPass", {"USER user1\r\nPASS pw\r\n"}, "USER user1\r\nPASS pw\r\n"},
                    EarlyUserCase{"CutInTheVerb", {"US", "ER user1\r\n"}, "USER user1\r\n"},
                    EarlyUserCase{"CutInTheName", {"USER us", "er1", "\r\n"}, "USER user1\r\n"},
                    EarlyUserCase{"LoneLineFeed", {"USER user1\n"}, "USER user1\n"}),
    [](const testing::TestParamInfo<EarlyUserCase> &info) { return std::string(info.param.name); });

TEST_F(ControlRelayTest, LookupAnswerOfAnotherFormKeepsTheDefaultServer) {
    FakeStorageServer defaultServer(EchoServer("220 default\r\n"), {}, "ERR unknown account\r\n");
    InProcessRelay relay(defaultServer.port(), FastTiming());
    TcpClient client(relay.port());
    EXPECT_EQ(client.ReadSome(5s), kGreeting);
    client.Send("USER user1\r\n");
    EXPECT_EQ(client.ReadUntil("\r\n", 10s), "200 USER user1\r\n");
    // The lookup is still made once, but an answer without "SRVNM" changes nothing and the control
    // link goes to the default server.
    EXPECT_EQ(defaultServer.LookupRequests().size(), 1u);
    EXPECT_EQ(defaultServer.Openings().size(), 1u);
}

TEST_F(ControlRelayTest, SilentClientGetsTheGreetingThenALinkWithoutFirstChunk) {
    FakeStorageServer server(EchoServer("220 server greeting\r\n"));
    RelayTiming timing = FastTiming(); // greeting after 0.3 s, login wait 1 s
    InProcessRelay relay(server.port(), timing);
    TcpClient client(relay.port());
    EXPECT_EQ(client.ReadSome(5s), kGreeting);
    // The client has a greeting: the server's own is dropped, and the first reply the
    // client reads answers its first command.
    std::this_thread::sleep_for(1500ms);
    // By now the login wait has run out and the link was opened without a user name, so there was
    // nothing to look up.
    EXPECT_TRUE(server.LookupRequests().empty());
    client.Send("NOOP\r\n");
    EXPECT_EQ(client.ReadUntil("\r\n", 5s), "200 NOOP\r\n");
}

TEST_F(ControlRelayTest, StreamRequestLooksUpTheTokenAndIsForwardedWhole) {
    const std::string request = "GET /abcdef12 HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    // Filled by the handler before it sends anything. The test reads it only after the complete
    // answer has arrived, so the two do not overlap.
    std::string received;
    FakeStorageServer streamServer([&](ServerLink &link, const LinkOpening &) {
        received = link.ReceiveUntil("\r\n\r\n");
        link.Send("HTTP/1.0 200 OK\r\n\r\n");
        // The pause makes it likely that the next text reaches the relay as a chunk of its own, as
        // a passive reply would. In a stream it must still pass through unchanged.
        std::this_thread::sleep_for(50ms);
        link.Send("227 (10,0,0,5,19,137) stays as it is\r\n");
    });
    FakeStorageServer defaultServer(EchoServer(""), {}, "SRVNM " + streamServer.address() + "\r\n");
    InProcessRelay relay(defaultServer.port(), FastTiming());
    TcpClient client(relay.port());
    // The request goes out before any greeting is due, and the exact comparison below shows that a
    // stream client gets none.
    client.Send(request);
    const std::string answer = client.ReadUntil("stays as it is\r\n", 10s);
    EXPECT_EQ(answer, "HTTP/1.0 200 OK\r\n\r\n227 (10,0,0,5,19,137) stays as it is\r\n");
    EXPECT_EQ(received, request);
    // Only the first six characters of the path name are looked up: "/abcdef12" gives "abcdef".
    EXPECT_EQ(defaultServer.LookupRequests(), std::vector<std::string>{"USRNM abcdef\r\n"});
    ASSERT_EQ(streamServer.Openings().size(), 1u);
    EXPECT_EQ(streamServer.Openings()[0].kind, "STREAM");
    EXPECT_TRUE(client.WaitClosed(5s)); // the server ended the stream
}

TEST_F(ControlRelayTest, PassiveReplyIsRewrittenByteExactToTheRelaysPort) {
    // Set by the server's data link handler while the test polls it, hence atomic. The value
    // expected later is the port in the server's reply: 19 * 256 + 137 = 5001.
    std::atomic<int> announcedPort{0};
    FakeStorageServer server(
        [](ServerLink &link, const LinkOpening &) {
            ServeCommands(link, "220 srv\r\n", [](const std::string &chunk) -> std::string {
                if (chunk == "PASV\r\n")
                    return "227 Entering Passive Mode (10,0,0,5,19,137).\r\n";
                return EchoReply(chunk);
            });
        },
        [&](ServerLink &, const LinkOpening &opening) { announcedPort = std::stoi(opening.portBlock); });
    InProcessRelay relay(server.port(), FastTiming());
    TcpClient client(relay.port());
    EXPECT_EQ(client.ReadSome(5s), kGreeting);
    client.Send("USER user1\r\n");
    EXPECT_EQ(client.ReadUntil("USER user1\r\n", 10s), "200 USER user1\r\n");
    client.Send("PASV\r\n");
    const std::string reply = client.ReadUntil("\n", 10s);
    const std::string prefix = "227 Entering Passive Mode (127,0,0,1,";
    ASSERT_EQ(reply.substr(0, prefix.size()), prefix);
    int high = 0, low = 0;
    ASSERT_EQ(std::sscanf(reply.c_str() + prefix.size(), "%d,%d", &high, &low), 2);
    // A passive reply carries the port as two numbers, high byte first.
    const int localPort = high * 256 + low;
    // Rebuilding the whole line catches what sscanf would let pass, such as leftover text after
    // the port. The full stop that the server puts after its bracket is not in the rewritten
    // reply.
    EXPECT_EQ(reply,
              prefix + std::to_string(localPort / 256) + "," + std::to_string(localPort % 256) + ")\r\n");
    EXPECT_GE(localPort, 1024);
    EXPECT_LE(localPort, 65533);

    TcpClient data(localPort);
    ASSERT_TRUE(data.connected());
    // The data link must name the server's port 5001, not the local port that the client connected
    // to.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return announcedPort == 5001; }, 5s));
    const auto openings = server.Openings();
    // Asserted before the second entry is used: the first is the control link, the second the data
    // link, which carries the user name given on the control channel.
    ASSERT_EQ(openings.size(), 2u);
    EXPECT_EQ(openings[1].kind, "DC USER user1");
}

TEST_F(ControlRelayTest, PassiveReplyWithoutAddressBecomes425AndTheSessionGoesOn) {
    FakeStorageServer server([](ServerLink &link, const LinkOpening &) {
        ServeCommands(link, "220 srv\r\n", [](const std::string &chunk) -> std::string {
            if (chunk == "PASV\r\n")
                return "227 Entering Passive Mode\r\n";
            return EchoReply(chunk);
        });
    });
    InProcessRelay relay(server.port(), FastTiming());
    TcpClient client(relay.port());
    client.Send("USER user1\r\n");
    EXPECT_EQ(client.ReadUntil("USER user1\r\n", 10s), std::string(kGreeting) + "200 USER user1\r\n");
    client.Send("PASV\r\n");
    EXPECT_EQ(client.ReadUntil("\n", 10s), "425 Can't open passive connection\n");
    client.Send("NOOP\r\n");
    EXPECT_EQ(client.ReadUntil("\r\n", 5s), "200 NOOP\r\n");
}

// "LIST" (upper case only) holds the server's replies while the data relay of the
// session runs; the hold ends with the data relay even when no listing comes.
struct HoldCase {
    const char *command;
    bool held;
};

class ListingHoldTest : public ControlRelayTest, public testing::WithParamInterface<HoldCase> {};

TEST_P(ListingHoldTest, RepliesWaitOnlyForAnUpperCaseListWhileADataRelayRuns) {
    FakeStorageServer server([](ServerLink &link, const LinkOpening &) {
        ServeCommands(link, "220 srv\r\n", [](const std::string &chunk) -> std::string {
            if (chunk == "PASV\r\n")
                return "227 Entering Passive Mode (10,0,0,5,19,137).\r\n";
            return "150 " + chunk;
        });
    });
    RelayTiming timing = FastTiming();
    timing.dataClientWaitMs = 1500; // the client never connects: the data relay ends then
    InProcessRelay relay(server.port(), timing);
    TcpClient client(relay.port());
    client.Send("USER user1\r\n");
    client.ReadUntil("USER user1\r\n", 10s);
    client.Send("PASV\r\n");
    ASSERT_EQ(client.ReadUntil("\n", 10s).substr(0, 4), "227 ");
    // The data relay is already running when the 227 reply arrives, so part of its 1500 ms may be
    // gone before the clock starts. A held reply therefore has to take 1000 ms, not 1500; the gap
    // down to 700 ms keeps the two outcomes apart on a slow machine.
    const auto sent = steady_clock::now();
    client.Send(std::string(GetParam().command) + "\r\n");
    EXPECT_EQ(client.ReadUntil("\r\n", 10s), std::string("150 ") + GetParam().command + "\r\n");
    const auto waited = steady_clock::now() - sent;
    if (GetParam().held) {
        EXPECT_GE(waited, 1000ms);
    } else {
        EXPECT_LT(waited, 700ms);
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, ListingHoldTest,
                         testing::Values(HoldCase{"LIST", true}, HoldCase{"list", false},
                                         HoldCase{"NLST", false}));

TEST_F(ControlRelayTest, ListWithoutAnyDataRelayDoesNotHold) {
    FakeStorageServer server(EchoServer("220 srv\r\n"));
    InProcessRelay relay(server.port(), FastTiming());
    TcpClient client(relay.port());
    client.Send("USER user1\r\n");
    client.ReadUntil("USER user1\r\n", 10s);
    client.Send("LIST\r\n");
    // No PASV was sent, so no data relay runs and there is nothing whose end LIST could wait for.
    EXPECT_EQ(client.ReadUntil("\r\n", 2s), "200 LIST\r\n");
}

TEST_F(ControlRelayTest, IdleSessionSendsStayUpEveryThousandPasses) {
    // Handler and test share this list and the link time under the mutex. The handler stops after
    // two entries, so once the wait below has seen both, they can be read without the lock.
    std::vector<std::pair<steady_clock::time_point, std::string>> arrivals;
    std::mutex mutex;
    std::optional<steady_clock::time_point> linked;
    FakeStorageServer server([&](ServerLink &link, const LinkOpening &) {
        link.Send("220 srv\r\n");
        {
            std::lock_guard lock(mutex);
            // Stamped after the greeting was sent, when the relay may already be counting idle
            // passes. That is why the first interval has a looser lower bound than the second,
            // 1500 ms against 1900 ms.
            linked = steady_clock::now();
        }
        for (int i = 0; i < 2; ++i) {
            // Received before the lock is taken: this can block for seconds, and the test's
            // polling needs the same mutex meanwhile.
            const std::string chunk = link.Receive(30s);
            std::lock_guard lock(mutex);
            arrivals.emplace_back(steady_clock::now(), chunk);
        }
    });
    RelayTiming timing = FastTiming(); // 1 ms waits: an idle pass takes at least 2 ms
    InProcessRelay relay(server.port(), timing);
    TcpClient client(relay.port());
    EXPECT_EQ(client.ReadSome(5s), kGreeting);
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            std::lock_guard lock(mutex);
            return arrivals.size() == 2;
        },
        30s));
    EXPECT_EQ(arrivals[0].second, "STAYUP\n");
    EXPECT_EQ(arrivals[1].second, "STAYUP\n");
    // 1000 passes of two 1 ms waits each, on the clock: neither sooner nor much later.
    ASSERT_TRUE(linked);
    EXPECT_GE(arrivals[0].first - *linked, 1500ms);
    EXPECT_LE(arrivals[0].first - *linked, 2500ms);
    EXPECT_GE(arrivals[1].first - arrivals[0].first, 1900ms);
    EXPECT_LE(arrivals[1].first - arrivals[0].first, 2500ms);
}

TEST_F(ControlRelayTest, ClientClosingEndsTheSessionAndClosesTheLink) {
    std::atomic<bool> linkClosed{false};
    FakeStorageServer server([&](ServerLink &link, const LinkOpening &) {
        ServeCommands(link, "220 srv\r\n", EchoReply);
        linkClosed = true;
    });
    InProcessRelay relay(server.port(), FastTiming());
    {
        TcpClient client(relay.port());
        client.Send("USER user1\r\n");
        EXPECT_EQ(client.ReadUntil("USER user1\r\n", 10s), std::string(kGreeting) + "200 USER user1\r\n");
    }
    EXPECT_TRUE(testsupport::WaitUntil([&] { return linkClosed.load(); }, 5s));
}

TEST_F(ControlRelayTest, ServerClosingEndsTheSessionAndClosesTheClient) {
    FakeStorageServer server([](ServerLink &link, const LinkOpening &) {
        link.Send("220 srv\r\n");
        link.Receive(10s);
        link.Send("221 Bye\r\n");
    });
    InProcessRelay relay(server.port(), FastTiming());
    TcpClient client(relay.port());
    client.Send("USER user1\r\n");
    EXPECT_EQ(client.ReadToEnd(10s), std::string(kGreeting) + "221 Bye\r\n");
}

TEST_F(ControlRelayTest, NoServerConnectionClosesTheClientRightAfterTheGreeting) {
    // Nothing listens on this port, so the relay's attempt to connect fails.
    const int closedPort = testsupport::FreeLoopbackPort();
    InProcessRelay relay(closedPort, FastTiming());
    TcpClient client(relay.port());
    EXPECT_EQ(client.ReadToEnd(10s), kGreeting);
}

// A control link whose server stops at some byte of its key answer: the session ends once
// that byte has been awaited for the control link's wait.
class SilentSetUpTest : public ControlRelayTest, public testing::WithParamInterface<std::size_t> {};

TEST_P(SilentSetUpTest, SessionEnds) {
    std::atomic<bool> linkClosed{false};
    // Works on the bare socket so that the key answer can be broken off at a chosen byte.
    LoopbackServer server([&](int fd) {
        const auto opening = ReadLinkOpening(fd);
        if (!opening)
            return;
        const std::string answer = KeyAnswer(opening->keyText, "0123456789abcdef", "0123456789abcdef");
        // Sends exactly GetParam() bytes, leaving the relay waiting for the byte at that index:
        // with 0 it gets nothing, with 2 it has the first two bytes and waits for the third.
        SendByteWise(fd, answer.substr(0, GetParam()));
        linkClosed = !ReadBytes(fd, 1, 10s); // nothing more comes, the relay closes
    });
    RelayTiming timing = FastTiming();
    // Short enough that the session's end falls well inside the 5 s allowed below.
    timing.setUpByteWaitMs = 400;
    InProcessRelay relay(server.port(), timing);
    TcpClient client(relay.port());
    client.Send("USER user1\r\n");
    EXPECT_TRUE(client.WaitClosed(5s));
    EXPECT_TRUE(testsupport::WaitUntil([&] { return linkClosed.load(); }, 5s));
}

// Steps 5 to 10: both bytes of each length field, a ciphertext's first, middle and last byte.
INSTANTIATE_TEST_SUITE_P(AnswerBytes, SilentSetUpTest,
                         testing::Values(0, 1, 2, 130, 257, 258, 259, 260, 261, 262, 400, 517, 518, 519));

} // namespace
