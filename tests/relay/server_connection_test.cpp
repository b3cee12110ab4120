// Connections to the server directly, through HTTP CONNECT and through SOCKS 4/4a/5,
// against small proxies written here. Every proxy that grants a connection sends
// "TUNNEL" right behind its answer: the caller must find exactly that on the socket.

#include "fake_link_server.h"
#include "relay/network/credentials.h"
#include "relay/network/proxy_settings.h"
#include "relay/network/server_connection.h"
#include "relay/network/socket_io.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <future>
#include <mutex>

using namespace relaytest;
using namespace std::chrono;

namespace {

constexpr char kTunnel[] = "TUNNEL";

std::string ReadUntilText(int fd, const std::string &end) {
    std::string text;
    while (text.find(end) == std::string::npos) {
        const auto byte = ReadBytes(fd, 1, 5s);
        if (!byte)
            break;
        text += *byte;
    }
    return text;
}

// What arrives on a connection that ConnectToServer returned.
std::string TunnelText(int fd) {
    const auto text = ReadBytes(fd, sizeof kTunnel - 1, 5s);
    return text.value_or("<nothing>");
}

class Recorder {
public:
    void Add(std::string request) {
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(request));
    }
    std::vector<std::string> All() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
};

// An HTTP proxy answering its requests with the given statuses in turn (the last repeats).
class FakeHttpProxy {
public:
    explicit FakeHttpProxy(std::vector<std::string> statuses) : statuses_(std::move(statuses)) {}
    int port() const { return server_.port(); }
    std::vector<std::string> Requests() const { return recorder_.All(); }

private:
    void Serve(int fd) {
        recorder_.Add(ReadUntilText(fd, "\r\n\r\n"));
        const std::size_t turn = std::min<std::size_t>(answered_++, statuses_.size() - 1);
        const std::string status = statuses_[turn];
        std::string answer = "HTTP/1.1 " + status + " Reason\r\nProxy-Agent: fake\r\n\r\n";
        if (status[0] == '2')
            answer += kTunnel;
        SendBytes(fd, answer);
    }

    std::vector<std::string> statuses_;
    std::atomic<std::size_t> answered_{0};
    Recorder recorder_;
    LoopbackServer server_{[this](int fd) { Serve(fd); }};
};

// A SOCKS proxy speaking version 4/4a and 5; `socks4Code` is its SOCKS 4 answer (90
// granted, 91 rejected), `socks5Code` its SOCKS 5 reply code (0 granted). Each SOCKS 4
// answer waits for `beforeAnswer` to return.
class FakeSocksProxy {
public:
    FakeSocksProxy(int socks4Code, int socks5Code, std::function<void()> beforeAnswer = {})
        : socks4Code_(socks4Code), socks5Code_(socks5Code), beforeAnswer_(std::move(beforeAnswer)) {}
    int port() const { return server_.port(); }
    std::vector<std::string> Requests() const { return recorder_.All(); }

private:
    void Serve(int fd) {
        const auto version = ReadBytes(fd, 1);
        if (!version)
            return;
        if ((*version)[0] == 4)
            Socks4(fd, *version);
        else if ((*version)[0] == 5)
            Socks5(fd, *version);
    }

    void Socks4(int fd, std::string request) {
        request += ReadBytes(fd, 7).value_or("");
        request += ReadUntilText(fd, std::string(1, '\0')); // user id
        if (request[4] == 0 && request[5] == 0 && request[6] == 0 && request[7] != 0)
            request += ReadUntilText(fd, std::string(1, '\0')); // 4a: the name
        recorder_.Add(request);
        if (beforeAnswer_)
            beforeAnswer_();
        std::string answer{0, static_cast<char>(socks4Code_), 0, 0, 0, 0, 0, 0};
        if (socks4Code_ == 90)
            answer += kTunnel;
        SendBytes(fd, answer);
    }

    void Socks5(int fd, std::string greeting) {
        greeting += ReadBytes(fd, 2).value_or("");
        recorder_.Add(greeting);
        SendBytes(fd, std::string{5, 0});
        std::string request = ReadBytes(fd, 4).value_or("    ");
        if (request[3] == 1) {
            request += ReadBytes(fd, 6).value_or("");
        } else if (request[3] == 3) {
            const std::string length = ReadBytes(fd, 1).value_or(std::string(1, '\0'));
            request += length + ReadBytes(fd, static_cast<unsigned char>(length[0]) + 2u).value_or("");
        }
        recorder_.Add(request);
        std::string answer{5, static_cast<char>(socks5Code_), 0, 1, 0, 0, 0, 0, 0, 0};
        if (socks5Code_ == 0)
            answer += kTunnel;
        SendBytes(fd, answer);
    }

    int socks4Code_;
    int socks5Code_;
    std::function<void()> beforeAnswer_;
    Recorder recorder_;
    LoopbackServer server_{[this](int fd) { Serve(fd); }};
};

// Answers the credentials question as a user would, and records who asked.
class ScriptedPrompt : public CredentialsPrompt {
public:
    enum class Answer { Ok, Cancel, NobodyThere };
    explicit ScriptedPrompt(Answer answer) : answer_(answer) {}
    bool Ask(const std::string &proxyHost, CredentialStore &store) override {
        asked.push_back(proxyHost);
        if (answer_ == Answer::NobodyThere)
            return false;
        if (answer_ == Answer::Ok)
            store.Set("proxyuser", "proxy pass");
        else
            store.Clear();
        return true;
    }
    std::vector<std::string> asked;

private:
    Answer answer_;
};

std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int value : values)
        bytes += static_cast<char>(value);
    return bytes;
}

class ServerConnectionTest : public testing::Test {
protected:
    void SetUp() override {
        // Names stay unknown here: no query leaves the machine.
        SetNameLookup([](const std::string &) -> std::optional<in_addr> { return std::nullopt; });
        GlobalConnectMode() = ConnectMode::Undetermined;
        GlobalProxySettings() = ProxySettings{};
        ForgetRememberedProxy();
        GlobalCredentials().Clear();
        SetCredentialsPrompt(nullptr);
    }
    void TearDown() override { SetUp(); }

    static void UseProxies(int httpPort, int socksPort) {
        ProxySettings settings;
        if (httpPort > 0) {
            settings.httpHost = "127.0.0.1";
            settings.httpPort = httpPort;
        }
        if (socksPort > 0) {
            settings.socksHost = "127.0.0.1";
            settings.socksPort = socksPort;
        }
        GlobalProxySettings() = settings;
        GlobalConnectMode() = ConnectMode::TryProxies;
    }

    struct Connection {
        int fd;
        explicit Connection(int f) : fd(f) {}
        ~Connection() {
            if (fd >= 0)
                close(fd);
        }
    };
};

TEST_F(ServerConnectionTest, ReachableServerWithoutProxiesSettlesDirect) {
    LoopbackServer target([](int fd) { SendBytes(fd, kTunnel); });
    Connection first(ConnectToServer("127.0.0.1", target.port()));
    ASSERT_GE(first.fd, 0);
    EXPECT_EQ(TunnelText(first.fd), kTunnel);
    EXPECT_EQ(GlobalConnectMode().load(), ConnectMode::Direct);
}

TEST_F(ServerConnectionTest, UnresolvableServerFailsInDirectMode) {
    GlobalConnectMode() = ConnectMode::Direct;
    EXPECT_LT(ConnectToServer("no-such-host.invalid", 443), 0);
}

struct ConnectRequestCase {
    const char *name;
    bool withToken;
    const char *request;
};

class HttpConnectRequestTest : public ServerConnectionTest,
                               public testing::WithParamInterface<ConnectRequestCase> {};

TEST_P(HttpConnectRequestTest, RequestBytesAndTunnel) {
    FakeHttpProxy proxy({"200"});
    UseProxies(proxy.port(), 0);
    if (GetParam().withToken)
        GlobalCredentials().Set("Aladdin", "open sesame");
    Connection tunnel(ConnectToServer("files.invalid", 443));
    ASSERT_GE(tunnel.fd, 0);
    EXPECT_EQ(TunnelText(tunnel.fd), kTunnel); // nothing of the proxy's header is left over
    EXPECT_EQ(proxy.Requests(), std::vector<std::string>{GetParam().request});
    EXPECT_EQ(GlobalConnectMode().load(), ConnectMode::HttpTunnel);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, HttpConnectRequestTest,
    testing::Values(
        ConnectRequestCase{"WithoutToken", false,
                           "CONNECT files.invalid:443 HTTP/1.1\r\nHost: files.invalid:443\r\n\r\n"},
        ConnectRequestCase{"WithToken", true,
                           "CONNECT files.invalid:443 HTTP/1.1\r\nHost: files.invalid:443\r\n"
                           "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"
                           "Proxy-Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n\r\n"}),
    [](const testing::TestParamInfo<ConnectRequestCase> &info) { return std::string(info.param.name); });

TEST_F(ServerConnectionTest, ProxyAskingForCredentialsGetsThemFromThePromptOnTheNextRequest) {
    FakeHttpProxy proxy({"407", "200"});
    UseProxies(proxy.port(), 0);
    auto prompt = std::make_shared<ScriptedPrompt>(ScriptedPrompt::Answer::Ok);
    SetCredentialsPrompt(prompt);
    Connection tunnel(ConnectToServer("files.invalid", 443));
    ASSERT_GE(tunnel.fd, 0);
    EXPECT_EQ(TunnelText(tunnel.fd), kTunnel);
    EXPECT_EQ(prompt->asked, std::vector<std::string>{"127.0.0.1"});
    const auto requests = proxy.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].find("Authorization"), std::string::npos);
    const std::string token = EncodeCredentials("proxyuser", "proxy pass");
    EXPECT_NE(requests[1].find("\r\nAuthorization: Basic " + token + "\r\n"), std::string::npos);
    EXPECT_NE(requests[1].find("\r\nProxy-Authorization: Basic " + token + "\r\n"), std::string::npos);
}

TEST_F(ServerConnectionTest, CancelSendsTheNextRequestWithoutCredentials) {
    FakeHttpProxy proxy({"407", "407", "200"});
    UseProxies(proxy.port(), 0);
    GlobalCredentials().Set("old", "secret");
    auto prompt = std::make_shared<ScriptedPrompt>(ScriptedPrompt::Answer::Cancel);
    SetCredentialsPrompt(prompt);
    Connection tunnel(ConnectToServer("files.invalid", 443));
    ASSERT_GE(tunnel.fd, 0);
    const auto requests = proxy.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_NE(requests[0].find("Authorization: Basic"), std::string::npos);
    EXPECT_EQ(requests[1].find("Authorization"), std::string::npos);
    EXPECT_EQ(prompt->asked.size(), 2u);
    EXPECT_EQ(GlobalCredentials().Token(), "");
}

// Without anybody to ask the tunnel fails at once; the proxy is asked again on the next
// connection instead of being given up for good.
TEST_F(ServerConnectionTest, NobodyToAskMakesTheTunnelFailInsteadOfAskingAgain) {
    FakeHttpProxy proxy({"407", "407"});
    UseProxies(proxy.port(), 0);
    SetCredentialsPrompt(std::make_shared<ScriptedPrompt>(ScriptedPrompt::Answer::NobodyThere));
    EXPECT_LT(ConnectToServer("files.invalid", 443), 0);
    EXPECT_EQ(proxy.Requests().size(), 1u);
    EXPECT_NE(GlobalConnectMode().load(), ConnectMode::Direct);
    EXPECT_LT(ConnectToServer("files.invalid", 443), 0);
    EXPECT_EQ(proxy.Requests().size(), 2u);
}

TEST_F(ServerConnectionTest, ForbiddenTunnelFailsAndSocksIsTriedNext) {
    FakeHttpProxy http({"403"});
    FakeSocksProxy socks(90, 0);
    UseProxies(http.port(), socks.port());
    Connection tunnel(ConnectToServer("127.0.0.1", 443));
    ASSERT_GE(tunnel.fd, 0);
    EXPECT_EQ(TunnelText(tunnel.fd), kTunnel);
    EXPECT_EQ(http.Requests().size(), 1u);
    EXPECT_EQ(socks.Requests(), std::vector<std::string>{Bytes({4, 1, 1, 187, 127, 0, 0, 1, 0})});
    EXPECT_EQ(GlobalConnectMode().load(), ConnectMode::Socks4);
}

struct SocksCase {
    const char *name;
    const char *target;
    int socks4Code;
    std::vector<std::string> requests;
    ConnectMode mode;
};

class SocksTest : public ServerConnectionTest, public testing::WithParamInterface<SocksCase> {};

TEST_P(SocksTest, RequestsAndSettledMode) {
    FakeSocksProxy socks(GetParam().socks4Code, 0);
    UseProxies(0, socks.port());
    Connection tunnel(ConnectToServer(GetParam().target, 443));
    ASSERT_GE(tunnel.fd, 0);
    EXPECT_EQ(TunnelText(tunnel.fd), kTunnel);
    EXPECT_EQ(socks.Requests(), GetParam().requests);
    EXPECT_EQ(GlobalConnectMode().load(), GetParam().mode);
}

const std::string kName = "files.invalid";

INSTANTIATE_TEST_SUITE_P(
    Proxies, SocksTest,
    testing::Values(SocksCase{"Socks4ByAddress",
                              "127.0.0.1",
                              90,
                              {Bytes({4, 1, 1, 187, 127, 0, 0, 1, 0})},
                              ConnectMode::Socks4},
                    SocksCase{"Socks4aByName",
                              "files.invalid",
                              90,
                              {Bytes({4, 1, 1, 187, 0, 0, 0, 1, 0}) + kName + std::string(1, '\0')},
                              ConnectMode::Socks4},
                    SocksCase{"RejectedSocks4ThenSocks5ByAddress",
                              "127.0.0.1",
                              91,
                              {Bytes({4, 1, 1, 187, 127, 0, 0, 1, 0}), Bytes({5, 1, 0}),
                               Bytes({5, 1, 0, 1, 127, 0, 0, 1, 1, 187})},
                              ConnectMode::Socks5},
                    SocksCase{"RejectedSocks4aThenSocks5ByName",
                              "files.invalid",
                              91,
                              {Bytes({4, 1, 1, 187, 0, 0, 0, 1, 0}) + kName + std::string(1, '\0'),
                               Bytes({5, 1, 0}), Bytes({5, 1, 0, 3, 13}) + kName + Bytes({1, 187})},
                              ConnectMode::Socks5}),
    [](const testing::TestParamInfo<SocksCase> &info) { return std::string(info.param.name); });

TEST_F(ServerConnectionTest, Socks5RefusalIsAFailure) {
    FakeSocksProxy socks(91, 5);
    UseProxies(0, socks.port());
    GlobalConnectMode() = ConnectMode::Socks5;
    EXPECT_LT(ConnectToServer("127.0.0.1", 443), 0);
}

TEST_F(ServerConnectionTest, SettledTunnelIsKeptAndADeadProxyMeansFailure) {
    LoopbackServer directTarget([](int fd) { SendBytes(fd, kTunnel); });
    auto proxy = std::make_unique<FakeHttpProxy>(std::vector<std::string>{"200"});
    UseProxies(proxy->port(), 0);
    {
        Connection first(ConnectToServer("127.0.0.1", directTarget.port()));
        ASSERT_GE(first.fd, 0);
    }
    EXPECT_EQ(GlobalConnectMode().load(), ConnectMode::HttpTunnel);
    {
        Connection second(ConnectToServer("127.0.0.1", directTarget.port()));
        EXPECT_GE(second.fd, 0);
    }
    EXPECT_EQ(proxy->Requests().size(), 2u);
    proxy.reset();
    // The server could be reached directly, but the mode never changes again.
    EXPECT_LT(ConnectToServer("127.0.0.1", directTarget.port()), 0);
    EXPECT_EQ(GlobalConnectMode().load(), ConnectMode::HttpTunnel);
}

TEST_F(ServerConnectionTest, SettledSocks4CarriesEachTargetsOwnAddress) {
    FakeSocksProxy socks(90, 0);
    UseProxies(0, socks.port());
    {
        Connection first(ConnectToServer("127.0.0.1", 443));
        ASSERT_GE(first.fd, 0);
    }
    ASSERT_EQ(GlobalConnectMode().load(), ConnectMode::Socks4);
    {
        Connection second(ConnectToServer("127.0.0.2", 2121));
        ASSERT_GE(second.fd, 0);
    }
    EXPECT_EQ(socks.Requests(), (std::vector<std::string>{Bytes({4, 1, 1, 187, 127, 0, 0, 1, 0}),
                                                          Bytes({4, 1, 8, 73, 127, 0, 0, 2, 0})}));
}

TEST_F(ServerConnectionTest, ConcurrentConnectionsSettleOneModeAndAllSucceed) {
    LoopbackServer target([](int fd) { SendBytes(fd, kTunnel); });
    std::vector<std::thread> threads;
    std::atomic<int> succeeded{0};
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            const int fd = ConnectToServer("127.0.0.1", target.port());
            if (fd >= 0 && TunnelText(fd) == kTunnel)
                ++succeeded;
            if (fd >= 0)
                close(fd);
        });
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(succeeded, 8);
    EXPECT_EQ(GlobalConnectMode().load(), ConnectMode::Direct);
}

// A SOCKS proxy that grants a connection after an HTTP tunnel has settled the mode must not
// take the place of the tunnel's proxy: later connections still go to the HTTP proxy.
TEST_F(ServerConnectionTest, LateSocksSuccessLeavesTheSettledTunnelsProxy) {
    FakeHttpProxy http({"403", "200"});
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    FakeSocksProxy socks(90, 0, [released] { released.wait_for(10s); });
    UseProxies(http.port(), socks.port());

    // The first connection meets the refusal and waits at the SOCKS proxy...
    std::thread late([] { Connection viaSocks(ConnectToServer("127.0.0.1", 443)); });
    ASSERT_TRUE(testsupport::WaitUntil([&] { return socks.Requests().size() == 1; }, 5s));
    // ...while the second settles on the HTTP tunnel.
    {
        Connection tunnel(ConnectToServer("127.0.0.1", 443));
        ASSERT_GE(tunnel.fd, 0);
    }
    EXPECT_EQ(GlobalConnectMode().load(), ConnectMode::HttpTunnel);
    release.set_value();
    late.join();

    Connection later(ConnectToServer("127.0.0.1", 443));
    ASSERT_GE(later.fd, 0);
    EXPECT_EQ(TunnelText(later.fd), kTunnel);
    EXPECT_EQ(http.Requests().size(), 3u);
    EXPECT_EQ(GlobalConnectMode().load(), ConnectMode::HttpTunnel);
}

// A loopback listener whose accept queue is full: the kernel drops further connection
// attempts, so a connect to it stays unanswered.
class UnansweringListener {
public:
    UnansweringListener() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = LoopbackAddress(0);
        socklen_t length = sizeof address;
        if (bind(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(fd_, 0) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        for (int i = 0; i < 16; ++i) {
            const int filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            fillers_.push_back(filler);
            connect(filler, reinterpret_cast<sockaddr *>(&address), sizeof address);
            pollfd entry{filler, POLLOUT, 0};
            if (poll(&entry, 1, 300) == 0)
                return; // this one is unanswered: the queue is full
        }
        port_ = 0;
    }
    ~UnansweringListener() {
        for (int fd : fillers_)
            close(fd);
        close(fd_);
    }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
    std::vector<int> fillers_;
};

// ConnectToServer on a thread of its own, so that a call that never returns fails the test
// instead of stalling it: the socket (or -1) and how long it took, nothing after 30 s.
std::optional<std::pair<int, milliseconds>> TimedConnect(const std::string &host, int port, int waitMs) {
    auto result = std::make_shared<std::promise<std::pair<int, milliseconds>>>();
    auto done = result->get_future();
    std::thread([=] {
        const auto start = steady_clock::now();
        const int fd = ConnectToServer(host, port, waitMs);
        result->set_value({fd, duration_cast<milliseconds>(steady_clock::now() - start)});
    }).detach();
    if (done.wait_for(30s) != std::future_status::ready)
        return std::nullopt;
    return done.get();
}

std::optional<in_addr> SlowLookup(const std::string &) {
    std::this_thread::sleep_for(5s);
    return std::nullopt;
}

// Every way of reaching the server ends within its waits when nobody answers: a connect
// that the target never accepts, a proxy that never accepts, a name lookup that hangs.
struct UnansweredCase {
    const char *name;
    bool viaProxy;   // an HTTP proxy that never accepts, then the direct route
    bool slowLookup; // the target is a name whose lookup hangs
};

class UnansweredConnectTest : public ServerConnectionTest,
                              public testing::WithParamInterface<UnansweredCase> {};

TEST_P(UnansweredConnectTest, FailsWithinTheWaits) {
    UnansweringListener target;
    UnansweringListener proxy;
    ASSERT_GT(target.port(), 0);
    ASSERT_GT(proxy.port(), 0);
    if (GetParam().viaProxy)
        UseProxies(proxy.port(), 0);
    else
        GlobalConnectMode() = ConnectMode::Direct;
    if (GetParam().slowLookup)
        SetNameLookup(SlowLookup);
    const std::string host = GetParam().slowLookup ? "slow.invalid" : "127.0.0.1";
    const auto result = TimedConnect(host, target.port(), 400);
    ASSERT_TRUE(result) << "still connecting after 30 s";
    EXPECT_LT(result->first, 0);
    EXPECT_LT(result->second, 5s); // at most a few waits of 0.4 s
}

INSTANTIATE_TEST_SUITE_P(Routes, UnansweredConnectTest,
                         testing::Values(UnansweredCase{"Direct", false, false},
                                         UnansweredCase{"ProxyThenDirect", true, false},
                                         UnansweredCase{"DirectNameLookup", false, true}),
                         [](const testing::TestParamInfo<UnansweredCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
