// The relay program itself: command line, listening port, start-up failures, and bad
// input from clients and servers that must leave it serving.

#include "fake_link_server.h"
#include "test_support.h"
#include "virtual_display.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <thread>

using namespace relaytest;
using namespace std::chrono;
using testsupport::ChildProcess;
using testsupport::TcpClient;

namespace {

constexpr char kGreeting[] = "220 Welcome to ZEPHARIN\r\n";

std::string Relay() {
    return testsupport::ProgramPath("Quorix_net");
}

bool Listens(int port) {
    return testsupport::WaitUntil([&] { return TcpClient(port).connected(); }, 5s);
}

TEST(RelayProgramTest, WithoutArgumentsSaysSoAndExitsWithMinusOne) {
    const auto result = testsupport::RunProgram({Relay()}, 10s);
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.out, "No host address specified\n");
    EXPECT_EQ(result.err, "");
}

// "-p" and "-port" select the listening port; "%d" stands for a free port.
class ListeningPortTest : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(ListeningPortTest, ListensOnTheChosenPortAndGreets) {
    const int port = testsupport::FreeLoopbackPort();
    std::vector<std::string> argv{Relay(), "127.0.0.1"};
    for (const std::string &argument : GetParam())
        argv.push_back(argument == "%d" ? std::to_string(port) : argument);
    ChildProcess relay(argv);
    ASSERT_TRUE(Listens(port));
    TcpClient client(port);
    EXPECT_EQ(client.ReadSome(5s), kGreeting);
    EXPECT_EQ(relay.Stdout(), "");
    EXPECT_EQ(relay.Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Options, ListeningPortTest,
                         testing::Values(std::vector<std::string>{"-p", "%d"},
                                         std::vector<std::string>{"-port", "%d"},
                                         std::vector<std::string>{"ignored", "-p", "%d"}));

TEST(RelayProgramTest, SecondRelayOnATakenPortSaysSoAndExitsWithZero) {
    const int port = testsupport::FreeLoopbackPort();
    ChildProcess first({Relay(), "127.0.0.1", "-p", std::to_string(port)});
    ASSERT_TRUE(Listens(port));
    const auto second = testsupport::RunProgram({Relay(), "127.0.0.1", "-p", std::to_string(port)}, 10s);
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.err, "Can't connect to port " + std::to_string(port) + "\n");
    EXPECT_EQ(second.out, "");
    EXPECT_TRUE(first.running());
}

TEST(RelayProgramTest, ListenerIsOnLoopbackOnly) {
    const int port = testsupport::FreeLoopbackPort();
    ChildProcess relay({Relay(), "127.0.0.1", "-p", std::to_string(port)});
    ASSERT_TRUE(Listens(port));
    // 127.0.0.2 is loopback too, but not the address the relay bound.
    EXPECT_FALSE(TcpClient(port, "127.0.0.2").connected());
}

// Bad input: after each, the same relay still serves a well-behaved session.
class BadInputTest : public testing::Test {
protected:
    void SetUp() override {
        relayPort_ = testsupport::FreeLoopbackPort();
        relay_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{Relay(), server_.address(), "-p", std::to_string(relayPort_)});
        ASSERT_TRUE(Listens(relayPort_));
    }

    void ExpectStillServing() {
        EXPECT_TRUE(relay_->running());
        TcpClient client(relayPort_);
        EXPECT_EQ(client.ReadSome(5s), kGreeting);
        client.Send("USER fine\r\n");
        EXPECT_EQ(client.ReadUntil("\r\n", 10s), "200 USER fine\r\n");
        EXPECT_EQ(relay_->Stdout(), "");
        EXPECT_EQ(relay_->Stderr(), "");
    }

    // Sessions of "USER bad..." get a malformed passive reply or a broken key exchange.
    FakeStorageServer server_{[](ServerLink &link, const LinkOpening &) {
        ServeCommands(link, "220 srv\r\n", [](const std::string &chunk) -> std::string {
            if (chunk == "PASV\r\n")
                return "227 Entering Passive Mode\r\n";
            if (chunk == "EPSV\r\n")
                return "227 )(,,";
            return chunk.rfind("STAYUP", 0) == 0 ? "" : "200 " + chunk;
        });
    }};
    int relayPort_ = 0;
    std::unique_ptr<ChildProcess> relay_;
};

TEST_F(BadInputTest, MalformedPassiveRepliesGet425) {
    {
        TcpClient client(relayPort_);
        EXPECT_EQ(client.ReadSome(5s), kGreeting);
        client.Send("USER bad\r\n");
        client.ReadUntil("\r\n", 10s);
        client.Send("PASV\r\n");
        EXPECT_EQ(client.ReadUntil("\n", 10s), "425 Can't open passive connection\n");
        client.Send("EPSV\r\n");
        EXPECT_EQ(client.ReadUntil("\n", 10s), "425 Can't open passive connection\n");
    }
    ExpectStillServing();
}

TEST_F(BadInputTest, StreamRequestsWithoutSpaceOrPath) {
    for (const std::string &request :
         std::vector<std::string>{"GET /abcdef12", "GET /", "GET ", "GET /" + std::string(4000, 'x')}) {
        TcpClient client(relayPort_);
        client.Send(request);
        client.ReadToEnd(1s);
    }
    ExpectStillServing();
}

TEST_F(BadInputTest, RandomBytesFromClients) {
    for (unsigned seed = 1; seed <= 5; ++seed) {
        TcpClient client(relayPort_);
        client.Send(testsupport::RandomBytes(seed * 1000, seed));
        client.ReadSome(1500ms);
    }
    // A client that vanishes at once, and one that connects and closes during the greeting.
    { TcpClient gone(relayPort_); }
    {
        TcpClient impatient(relayPort_);
        impatient.ReadSome(1500ms);
    }
    ExpectStillServing();
}

TEST(RelayProgramBadServerTest, BrokenKeyExchangesLeaveTheRelayServing) {
    std::atomic<int> connection{0};
    // The first connections break the exchange in different ways; later ones behave.
    LoopbackServer server([&](int fd) {
        const int turn = connection++;
        const auto opening = ReadLinkOpening(fd);
        if (!opening)
            return;
        if (turn == 0) {
            SendByteWise(fd, LengthField(0xFFFF)); // absurd ciphertext length
        } else if (turn == 1) {
            SendByteWise(fd, KeyAnswer(opening->keyText, "k", "k").substr(0, 100)); // closes mid-way
        } else if (turn == 2) {
            const std::string cipher = EncryptForRelay(opening->keyText, "short");
            SendByteWise(fd,
                         LengthField(cipher.size()) + cipher + LengthField(4096)); // absurd plaintext length
        } else {
            auto link = std::make_unique<ServerLink>(fd, "0123456789abcdef0123456789abcdef");
            SendByteWise(fd, KeyAnswer(opening->keyText, "0123456789abcdef", "0123456789abcdef"));
            ServeCommands(*link, "", [](const std::string &chunk) { return "200 " + chunk; });
            return;
        }
        ReadBytes(fd, 1, 5s); // wait for the relay to close
    });
    const int port = testsupport::FreeLoopbackPort();
    ChildProcess relay({Relay(), "127.0.0.1:" + std::to_string(server.port()), "-p", std::to_string(port)});
    ASSERT_TRUE(Listens(port));
    // The probe was a session too; once it reached the server, the turns start over.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return connection > 0; }, 5s));
    connection = 0;
    for (int i = 0; i < 3; ++i) {
        TcpClient client(port);
        EXPECT_EQ(client.ReadSome(5s), kGreeting);
        client.Send("NOOP\r\n");
        EXPECT_TRUE(client.WaitClosed(15s));
    }
    TcpClient good(port);
    EXPECT_EQ(good.ReadSome(5s), kGreeting);
    good.Send("NOOP\r\n");
    EXPECT_EQ(good.ReadUntil("\r\n", 10s), "200 NOOP\r\n");
    EXPECT_TRUE(relay.running());
}

// An HTTP proxy that wants credentials for every request, and a relay configured to use
// it where nobody can answer the credentials dialog: the request counts as Cancel, the
// relay goes on to the direct route, and every client is served.
struct NoUserCase {
    const char *name;
    std::map<std::string, std::string> environment;
};

class CredentialsWithoutAUserTest : public testing::TestWithParam<NoUserCase> {};

TEST_P(CredentialsWithoutAUserTest, RequestsCountAsCancelAndEveryClientIsServed) {
    std::atomic<int> proxyRequests{0};
    LoopbackServer proxy([&](int fd) {
        if (!ReadBytes(fd, 1, 10s))
            return;
        ++proxyRequests;
        SendBytes(fd, "HTTP/1.1 407 Proxy Authentication Required\r\n"
                      "Proxy-Authenticate: Basic realm=\"proxy\"\r\n\r\n");
    });
    FakeStorageServer server([](ServerLink &link, const LinkOpening &) {
        ServeCommands(link, "220 srv\r\n", [](const std::string &chunk) {
            return chunk.rfind("STAYUP", 0) == 0 ? std::string() : "200 " + chunk;
        });
    });
    testsupport::TempDir settings;
    std::filesystem::create_directories(settings / "user/Quorix");
    testsupport::WriteFile(settings / "user/Quorix/internet.ini",
                           "[Internet Settings]\nProxyEnable=1\nProxyServer=http=127.0.0.1:" +
                               std::to_string(proxy.port()) + "\n");
    std::filesystem::create_directories(settings / "machine");
    std::map<std::string, std::string> environment = GetParam().environment;
    if (environment["DISPLAY"] == "<unused>")
        environment["DISPLAY"] = UnusedDisplayName();
    environment["XDG_CONFIG_HOME"] = (settings / "user").string();
    environment["XDG_CONFIG_DIRS"] = (settings / "machine").string();

    const int port = testsupport::FreeLoopbackPort();
    ChildProcess relay({Relay(), server.address(), "-p", std::to_string(port)}, environment);
    ASSERT_TRUE(Listens(port));
    std::vector<std::thread> clients;
    std::atomic<int> served{0};
    for (int i = 0; i < 2; ++i)
        clients.emplace_back([&, i] {
            TcpClient client(port);
            if (client.ReadSome(5s) != kGreeting)
                return;
            const std::string command = "USER client" + std::to_string(i) + "\r\n";
            client.Send(command);
            if (client.ReadUntil("\r\n", 20s) == "200 " + command)
                ++served;
        });
    for (auto &client : clients)
        client.join();
    EXPECT_EQ(served, 2);
    EXPECT_GE(proxyRequests, 1);
    EXPECT_TRUE(relay.running()) << relay.Stderr();
}

INSTANTIATE_TEST_SUITE_P(
    Displays, CredentialsWithoutAUserTest,
    testing::Values(NoUserCase{"UnreachableDisplay",
                               {{"DISPLAY", "<unused>"}, {"QT_QPA_PLATFORM", ""}, {"WAYLAND_DISPLAY", ""}}},
                    NoUserCase{"Offscreen",
                               {{"QT_QPA_PLATFORM", "offscreen"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}}),
    [](const testing::TestParamInfo<NoUserCase> &info) { return std::string(info.param.name); });

// The relay program as an otherwise idle user under a process limit that leaves room for
// three threads beyond its own: a burst of connections finds no thread for most of them.
// Those are closed, the relay keeps running, and once the burst is gone a client is served.
TEST(RelayProgramThreadLimitTest, ConnectionsWithoutAThreadAreClosedAndTheRelayKeepsServing) {
    const auto setpriv = testsupport::FindProgram("setpriv");
    const auto prlimit = testsupport::FindProgram("prlimit");
    if (geteuid() != 0 || !setpriv || !prlimit)
        GTEST_SKIP() << "needs root, setpriv and prlimit to run the relay as an otherwise idle user";
    FakeStorageServer server([](ServerLink &link, const LinkOpening &) {
        ServeCommands(link, "220 srv\r\n", [](const std::string &chunk) {
            return chunk.rfind("STAYUP", 0) == 0 ? std::string() : "200 " + chunk;
        });
    });
    const int port = testsupport::FreeLoopbackPort();
    // Main thread, accept loop and key maker: 3 threads; 6 leaves room for 3 sessions.
    ChildProcess relay({*setpriv, "--reuid=65534", "--regid=65534", "--clear-groups", *prlimit, "--nproc=6:6",
                        Relay(), server.address(), "-p", std::to_string(port)});
    ASSERT_TRUE(Listens(port));

    constexpr int kBurst = 20;
    std::vector<std::unique_ptr<TcpClient>> burst;
    for (int i = 0; i < kBurst; ++i)
        burst.push_back(std::make_unique<TcpClient>(port));
    int greeted = 0;
    for (auto &client : burst)
        greeted += client->ReadSome(5s) == kGreeting ? 1 : 0;
    EXPECT_GE(greeted, 1);
    EXPECT_LE(greeted, 3);
    EXPECT_TRUE(relay.running());
    burst.clear();

    EXPECT_TRUE(testsupport::WaitUntil(
        [&] {
            TcpClient client(port);
            if (client.ReadSome(5s) != kGreeting)
                return false;
            client.Send("USER after\r\n");
            return client.ReadUntil("\r\n", 10s) == "200 USER after\r\n";
        },
        30s));
    EXPECT_TRUE(relay.running()) << relay.Stderr();
}

} // namespace
