// The web portal's HTTP server in-process with small limits: requests that are too large,
// too slow or not well formed are refused with a clear status, one answer with a content
// type, and the server keeps serving;
// connections past the bound are dropped, and Stop() ends it with a client still connected.

#include "portal_server.h"
#include "portal_test_client.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <thread>

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

// Runs a real PortalServer on a loopback port in the test process and talks to it over sockets, so
// odd bytes and slow sending reach it as from any client. Each test first calls Start, which
// listens and then hands Run to a thread; TearDown stops and joins that thread. The size limits
// are small so that a few bytes cross them, and the time limit is set per test: short where it
// must expire, long where connections have to stay held. Several tests finish with a fresh request
// to show that serving goes on.
HttpLimits SmallLimits(std::chrono::milliseconds timeLimit) {
    HttpLimits limits;
    limits.maxHead = 256;
    limits.maxHeaders = 4;
    limits.maxBody = 64;
    limits.timeLimit = timeLimit;
    return limits;
}

class PortalServerLimits : public testing::Test {
protected:
    // Port 0 lets the system pick a free port, which clients read from server->port(). Listening
    // comes before the thread starts, so a client can connect as soon as this returns, even if Run
    // has not begun.
    void Start(HttpLimits limits) {
        server = std::make_unique<PortalServer>(routes, limits);
        std::string error;
        ASSERT_TRUE(server->Listen("127.0.0.1", 0, error)) << error;
        runner = std::thread([this] { ended = server->Run(); });
    }
    void TearDown() override {
        // Not joinable when Listen failed or when the test has already joined the thread itself; a
        // second join would throw. Otherwise the join is required, since destroying a joinable
        // std::thread ends the process.
        if (runner.joinable()) {
            server->Stop();
            runner.join();
        }
    }
    bool Serves() {
        return PortalExchange(server->port(), "GET /welcome HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n").status ==
               200;
    }

    // The order of these members matters: accounts, context, routes and server are each built from
    // members above them, and destruction in reverse order removes the server before the routes it
    // was given.
    TempDir root;
    AccountStore accounts{root.path(), {}};
    ServerContext context{root.path(), "", "127,0,0,1", accounts};
    PortalSessions sessions;
    PortalRoutes routes{context, sessions};
    std::unique_ptr<PortalServer> server;
    std::thread runner;
    // Written by the runner thread and read by a test after runner.join(), which orders the two
    // accesses, so it needs no atomic.
    bool ended = false;
};

struct ReadCase {
    const char *name;
    std::string bytes;
    bool closeAfter;  // the client sends no more after the bytes
    int status;       // 0: the connection closes without an answer
    const char *text; // in the answer's body
};

void PrintTo(const ReadCase &c, std::ostream *out) {
    *out << c.name;
}

// WithParamInterface adds just the parameter; TestWithParam would bring in testing::Test a second
// time beside the fixture's own.
class PortalServerReads : public PortalServerLimits, public testing::WithParamInterface<ReadCase> {};

TEST_P(PortalServerReads, EndWithTheRightAnswerAndTheServerKeepsServing) {
    const auto &c = GetParam();
    Start(SmallLimits(500ms));
    TcpClient client(server->port());
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(c.bytes.empty() || client.Send(c.bytes)) << c.name;
    // Closes the sending side alone, so the client could still read an answer. Without it these
    // rows would look like a slow client, not one that has finished.
    if (c.closeAfter)
        ::shutdown(client.fd(), SHUT_WR);
    const auto start = std::chrono::steady_clock::now();
    // The 5 s allowed here exceed the 3 s checked below, so a late close shows up as a failed time
    // check.
    const std::string answer = client.ReadToEnd(5s);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s) << c.name << ": the connection is closed in time";
    // "HTTP/1.1 " has nine characters, so the code is the three digits from index 9, as in
    // "HTTP/1.1 408". Anything else, including no answer at all, counts as 0.
    const int status = answer.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(answer.substr(9, 3)) : 0;
    EXPECT_EQ(status, c.status) << c.name << "\n" << answer.substr(0, 300);
    // For rows with an empty text this passes on any answer, since an empty string is found at
    // position 0.
    EXPECT_NE(answer.find(c.text), std::string::npos) << c.name << " lacks " << c.text;
    if (c.status != 0) {
        // One answer, written once, that says what it is.
        const std::string head = answer.substr(0, answer.find("\r\n\r\n"));
        std::size_t statusLines = 0;
        // Searches past the first head as well, so a second answer sent after a refusal would make
        // the count 2.
        for (auto at = answer.find("HTTP/1."); at != std::string::npos; at = answer.find("HTTP/1.", at + 1))
            ++statusLines;
        EXPECT_EQ(statusLines, 1u) << c.name << "\n" << answer.substr(0, 300);
        EXPECT_NE(head.find("\r\nContent-Type: "), std::string::npos) << c.name << "\n" << head;
    }
    EXPECT_TRUE(Serves()) << c.name;
}

// Two kinds of 400 appear: "no such module" shows that the body was read in full and reached the
// form's handling, "not well formed" that the request itself was refused. The full-size body is
// "a=" plus 62 bytes, exactly 64, and a Content-Length of 65 is refused with no body sent. Chunk
// sizes are hexadecimal, so 41 announces 65 bytes. The length of twenty nines exceeds the largest
// 64-bit value, 18446744073709551615, and must be reported as too large, not as malformed.
INSTANTIATE_TEST_SUITE_P(
    Cases, PortalServerReads,
    testing::Values(
        ReadCase{"whole request", "GET / HTTP/1.1\r\nHost: a\r\n\r\n", false, 200, "Welcome"},
        ReadCase{"head at the limits",
                 "GET / HTTP/1.1\r\nA: " + std::string(190, 'a') + "\r\nB: 1\r\nC: 1\r\nD: 1\r\n\r\n", false,
                 200, "Welcome"},
        ReadCase{"body at the limit",
                 "POST /help/online HTTP/1.1\r\nContent-Length: 64\r\n\r\na=" + std::string(62, 'b'), false,
                 400, "no such module"},
        ReadCase{"form with its body", "POST /help/online HTTP/1.1\r\nContent-Length: 3\r\n\r\na=b", false,
                 400, "no such module"},
        ReadCase{"chunked form",
                 "POST /help/online HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\na=b\r\n0\r\n\r\n",
                 false, 400, "no such module"},
        ReadCase{"nothing sent", "", true, 0, ""},
        ReadCase{"cut-off head", "GET / HTTP/1.1\r\nHo", true, 0, ""},
        ReadCase{"silent after part of the head", "GET / HTTP/1.1\r\n", false, 408, "did not arrive in time"},
        ReadCase{"body shorter than its length", "POST /help/online HTTP/1.1\r\nContent-Length: 9\r\n\r\nab",
                 false, 408, "did not arrive in time"},
        ReadCase{"long head", "GET /" + std::string(400, 'a') + " HTTP/1.1\r\n\r\n", false, 431, "too large"},
        ReadCase{"head beyond the buffer", "GET /" + std::string(20'000, 'a') + " HTTP/1.1\r\n\r\n", false,
                 431, "too large"},
        ReadCase{"header beyond the buffer", "GET / HTTP/1.1\r\nA: " + std::string(20'000, 'a') + "\r\n\r\n",
                 false, 431, "too large"},
        ReadCase{"many headers", "GET / HTTP/1.1\r\nA: 1\r\nB: 1\r\nC: 1\r\nD: 1\r\nE: 1\r\n\r\n", false, 431,
                 "too large"},
        ReadCase{"large body", "POST /help/online HTTP/1.1\r\nContent-Length: 65\r\n\r\n", false, 413,
                 "too large"},
        ReadCase{"large chunked body",
                 "POST /help/online HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n41\r\n" +
                     std::string(65, 'a') + "\r\n0\r\n\r\n",
                 false, 413, "too large"},
        ReadCase{"huge length", "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", false,
                 413, "too large"},
        ReadCase{"length past 64 bits", "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n",
                 false, 413, "too large"},
        ReadCase{"length not a number", "POST / HTTP/1.1\r\nContent-Length: 1x\r\n\r\n", false, 400,
                 "not well formed"},
        ReadCase{"length in letters", "POST / HTTP/1.1\r\nContent-Length: abc\r\n\r\n", false, 400,
                 "not well formed"},
        ReadCase{"negative length", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", false, 400,
                 "not well formed"},
        ReadCase{"empty length", "POST / HTTP/1.1\r\nContent-Length:\r\n\r\n", false, 400, "not well formed"},
        ReadCase{"two lengths", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", false,
                 400, "not well formed"},
        ReadCase{"request line without a target", "GARBAGE\r\n\r\n", false, 400, "not well formed"},
        ReadCase{"request line without a version", "GET /\r\n\r\n", false, 400, "not well formed"},
        ReadCase{"request line with a blank too many", "GET  / HTTP/1.1\r\n\r\n", false, 400,
                 "not well formed"},
        ReadCase{"unknown version", "GET / HTTP/9.9\r\n\r\n", false, 505, "not supported"},
        ReadCase{"not a path", "GET http://x/ HTTP/1.1\r\n\r\n", false, 400, "not well formed"},
        ReadCase{"header without colon", "GET / HTTP/1.1\r\nHost\r\n\r\n", false, 400, "not well formed"},
        ReadCase{"header without a name", "GET / HTTP/1.1\r\n: a\r\n\r\n", false, 400, "not well formed"},
        ReadCase{"folded header line", "GET / HTTP/1.1\r\nA: 1\r\n  2\r\n\r\n", false, 400,
                 "not well formed"},
        ReadCase{"bare line feeds", "GET / HTTP/1.1\nHost: a\n\n", false, 200, "Welcome"}));

TEST_F(PortalServerLimits, AClientTricklingItsHeadIsCutOffAtTheTimeLimit) {
    Start(SmallLimits(500ms));
    TcpClient client(server->port());
    ASSERT_TRUE(client.connected());
    // 124 bytes, below the 256 allowed, so size cannot cause the refusal. At 50 ms a byte the head
    // would take over 6 s, while no gap comes near 500 ms: a limit restarted by each byte would
    // never strike.
    const std::string head = "GET / HTTP/1.1\r\nX-Slow: " + std::string(100, 'a');
    const auto start = std::chrono::steady_clock::now();
    std::string answer;
    for (char c : head) { // a byte every 50 ms: never idle, never done
        if (!client.Send(std::string(1, c)))
            break;
        // Sets the pace and also picks up an early answer, which ends the sending.
        answer += client.ReadSome(50ms);
        if (!answer.empty())
            break;
    }
    answer += client.ReadToEnd(2s);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_EQ(answer.rfind("HTTP/1.1 408 ", 0), 0u) << answer;
    EXPECT_TRUE(Serves());
}

TEST_F(PortalServerLimits, ConnectionsPastTheBoundAreDroppedAndServingGoesOn) {
    Start(SmallLimits(10s));
    std::vector<std::unique_ptr<TcpClient>> held;
    for (int i = 0; i < PortalServer::kMaxConnections; ++i) {
        held.push_back(std::make_unique<TcpClient>(server->port()));
        ASSERT_TRUE(held.back()->connected());
        ASSERT_TRUE(held.back()->Send("GET / HTTP/1.1\r\n")); // and no more: each holds its thread
    }
    // A connect can succeed before the server has accepted it, so one early try could prove
    // nothing. Polling gives the server time to take in the held connections.
    ASSERT_TRUE(WaitUntil(
        [&] {
            TcpClient extra(server->port());
            return extra.connected() && extra.WaitClosed(200ms);
        },
        5s))
        << "one past the bound is closed at once";
    TcpClient extra(server->port());
    ASSERT_TRUE(extra.connected());
    EXPECT_TRUE(extra.WaitClosed(2s));
    held.clear();
    // Polled, because the server may need a moment to notice the closed clients and free their
    // places.
    EXPECT_TRUE(WaitUntil([&] { return Serves(); }, 5s));
}

// Slow requests from one address take only its share of the connections: another
// address is answered at once, and one more from the same address is closed at once.
TEST_F(PortalServerLimits, SlowRequestsFromOneAddressLeaveRoomForOthers) {
    Start(SmallLimits(10s));
    std::vector<std::unique_ptr<TcpClient>> held;
    for (int i = 0; i < PortalServer::kMaxConnections; ++i) {
        held.push_back(std::make_unique<TcpClient>(server->port(), "127.0.0.1", "127.0.0.1"));
        ASSERT_TRUE(held.back()->connected());
        // The result is left unchecked: connections past the address's share may already have been
        // closed by the server.
        held.back()->Send("GET / HTTP/1.1\r\n");
    }
    const auto start = std::chrono::steady_clock::now();
    // The last argument sets the address the client comes from; another loopback address stands in
    // for a second machine.
    TcpClient other(server->port(), "127.0.0.1", "127.0.0.2");
    ASSERT_TRUE(other.connected());
    ASSERT_TRUE(other.Send("GET /welcome HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    const std::string answer = other.ReadToEnd(5s);
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 ", 0), 0u) << answer;
    // Well under the 10 s limit, so the answer did not have to wait for a held request to expire.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    TcpClient more(server->port(), "127.0.0.1", "127.0.0.1");
    ASSERT_TRUE(more.connected());
    EXPECT_TRUE(more.WaitClosed(2s)) << "past its share, the address's next connection is closed";
}

TEST_F(PortalServerLimits, StopEndsRunWhileAClientHoldsAConnection) {
    // With 30 s to go, the time limit cannot end the client's wait within the 3 s checked below;
    // Stop has to do it.
    Start(SmallLimits(30s));
    TcpClient client(server->port());
    ASSERT_TRUE(client.connected());
    // Two of the ten announced bytes leave the server waiting for the rest of the body when Stop
    // comes.
    ASSERT_TRUE(client.Send("POST /help/online HTTP/1.1\r\nContent-Length: 10\r\n\r\nab"));
    EXPECT_TRUE(client.ReadSome(300ms).empty()) << "the body is still awaited";
    const auto start = std::chrono::steady_clock::now();
    std::thread([this] { server->Stop(); }).join(); // from a thread of its own
    // Joined here so that the time Run takes to end is measured; TearDown then finds nothing left
    // to join.
    runner.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(client.WaitClosed(2s));
}

} // namespace
