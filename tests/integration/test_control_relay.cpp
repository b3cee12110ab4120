// The control relay against the reference server: the relay's own greeting stands in for
// the server's, whether the client waits for it or speaks first with its USER line; a
// silent client still gets its session, and a player's stream request is answered with the
// file's bytes.

#include "running_stack.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace testsupport;
using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

constexpr const char *kGreeting = "220 Welcome to ZEPHARIN\r\n";

class ControlRelay : public testing::Test {
protected:
    static void SetUpTestSuite() { stack = new RunningStack(); }
    static void TearDownTestSuite() {
        delete stack;
        stack = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(stack->ok()) << stack->error; }

    static std::string Command(TcpClient &client, const std::string &line) {
        client.Send(line + "\r\n");
        return client.ReadUntil("\r\n", 10s);
    }

    static RunningStack *stack;
};

RunningStack *ControlRelay::stack = nullptr;

TEST_F(ControlRelay, GreetsAfterOneSecondAndDropsTheServersGreeting) {
    TcpClient client(stack->relayPort);
    const auto start = steady_clock::now();
    EXPECT_EQ(client.ReadUntil("\r\n", 5s), kGreeting);
    EXPECT_GE(steady_clock::now() - start, 900ms);

    // The first reply after USER answers USER: the server's own "220" never arrives.
    EXPECT_EQ(Command(client, std::string("USER ") + RunningStack::kUser).substr(0, 4), "331 ");
    EXPECT_EQ(Command(client, std::string("PASS ") + RunningStack::kPassword).substr(0, 4), "230 ");
}

TEST_F(ControlRelay, SilentClientStillGetsASessionWithTheDefaultServer) {
    TcpClient client(stack->relayPort);
    EXPECT_EQ(client.ReadUntil("\r\n", 5s), kGreeting);
    // Past the login wait the relay links up without a first chunk. The client has its
    // greeting, so the server's own is dropped: the first reply answers USER.
    std::this_thread::sleep_for(6s);
    EXPECT_EQ(Command(client, std::string("USER ") + RunningStack::kUser).substr(0, 4), "331 ");
    EXPECT_EQ(Command(client, std::string("PASS ") + RunningStack::kPassword).substr(0, 4), "230 ");
}

TEST_F(ControlRelay, StreamRequestIsAnsweredWithTheFileBytes) {
    const std::string song = RandomBytes(40000, 3);
    WriteFile(stack->Home() / "song.mp3", song);

    TcpClient control(stack->relayPort);
    ASSERT_EQ(control.ReadUntil("\r\n", 5s), kGreeting);
    Command(control, std::string("USER ") + RunningStack::kUser);
    ASSERT_EQ(Command(control, std::string("PASS ") + RunningStack::kPassword).substr(0, 4), "230 ");
    const std::string reply = Command(control, "SITE STREAM song.mp3");
    ASSERT_EQ(reply.substr(0, 4), "200 ") << reply;
    const std::string token = reply.substr(4, reply.find_first_of("\r\n") - 4);
    ASSERT_EQ(token.size(), 8u) << reply;

    TcpClient player(stack->relayPort);
    ASSERT_TRUE(player.Send("GET /" + token + " HTTP/1.0\r\n\r\n"));
    const std::string answer = player.ReadToEnd(30s);
    const auto bodyStart = answer.find("\r\n\r\n");
    ASSERT_NE(bodyStart, std::string::npos) << answer.substr(0, 200);
    EXPECT_EQ(answer.rfind("HTTP/1.0 200 OK\r\n", 0), 0u);
    EXPECT_NE(answer.find("Content-Type: audio/mpeg"), std::string::npos);
    EXPECT_TRUE(answer.substr(bodyStart + 4) == song) << "body of " << answer.size() - bodyStart - 4 << " bytes";
}

// The first bytes a client sends, and what it must read back: the relay's greeting before
// the first reply whenever the session is an FTP one (never the server's own "220"), the
// replies in the order of the commands.
struct OpeningStep {
    std::string send;       // sent as one write; empty: nothing
    std::string replyStart; // the next line read begins so; empty: nothing is read
};

struct OpeningCase {
    const char *name;
    std::vector<OpeningStep> steps;
};

const std::string kUserLine = std::string("USER ") + RunningStack::kUser + "\r\n";
const std::string kPassLine = std::string("PASS ") + RunningStack::kPassword + "\r\n";

void PrintTo(const OpeningCase &opening, std::ostream *out) {
    *out << opening.name;
}

class SessionOpening : public ControlRelay, public testing::WithParamInterface<OpeningCase> {};

TEST_P(SessionOpening, RepliesMatchTheCommands) {
    TcpClient client(stack->relayPort);
    std::string pending; // read but not yet checked: a chunk may carry more than one line
    for (const OpeningStep &step : GetParam().steps) {
        if (!step.send.empty()) {
            ASSERT_TRUE(client.Send(step.send));
            // Two writes in a row must reach the relay as two pieces of its first read.
            std::this_thread::sleep_for(50ms);
        }
        if (step.replyStart.empty())
            continue;
        while (pending.find("\r\n") == std::string::npos) {
            const std::string more = client.ReadUntil("\r\n", 10s);
            ASSERT_FALSE(more.empty()) << "no reply; expected " << step.replyStart;
            pending += more;
        }
        const std::string line = pending.substr(0, pending.find("\r\n") + 2);
        pending.erase(0, line.size());
        EXPECT_EQ(line.substr(0, step.replyStart.size()), step.replyStart) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(
    FirstChunks, SessionOpening,
    testing::Values(
        OpeningCase{"WaitsForTheGreeting", {{"", kGreeting}, {kUserLine, "331 "}, {kPassLine, "230 "}}},
        OpeningCase{"UserAtOnce", {{kUserLine, kGreeting}, {"", "331 "}, {kPassLine, "230 "}}},
        OpeningCase{"UserAndPassInOneChunk",
                    {{kUserLine + kPassLine, kGreeting}, {"", "331 "}, {"", "230 "}}},
        OpeningCase{"UserCutBeforeTheName",
                    {{"USE", ""}, {kUserLine.substr(3), kGreeting}, {"", "331 "}, {kPassLine, "230 "}}},
        OpeningCase{"UserCutInsideTheName",
                    {{kUserLine.substr(0, 7), ""},
                     {kUserLine.substr(7), kGreeting},
                     {"", "331 "},
                     {kPassLine, "230 "}}},
        // Not the relay's USER: no greeting of the relay's, and the server's own is dropped.
        OpeningCase{"LowerCaseUser",
                    {{std::string("user ") + RunningStack::kUser + "\r\n", "331 "}, {kPassLine, "230 "}}},
        OpeningCase{"StreamRequest", {{"GET /nosuchtk HTTP/1.0\r\n\r\n", "HTTP/1.0 404 "}}}),
    [](const testing::TestParamInfo<OpeningCase> &info) { return std::string(info.param.name); });

} // namespace
