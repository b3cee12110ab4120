// The relay reaches the reference server through real proxies: tinyproxy for HTTP
// CONNECT (with and without Basic credentials, and refusing with 403) and dante for
// SOCKS 4 and 5. The connection mode settles at the first success and sticks.

#include "fake_link_server.h"
#include "real_proxies.h"
#include "relay/network/credentials.h"
#include "relay/network/proxy_settings.h"
#include "relay/network/server_connection.h"
#include "relay/network/socket_io.h"
#include "running_stack.h"

#include <gtest/gtest.h>

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

// Answers every credentials question with the same name and password, counting them.
class ScriptedPrompt : public CredentialsPrompt {
public:
    bool Ask(const std::string &proxyHost, CredentialStore &store) override {
        ++asked;
        askedFor = proxyHost;
        store.Set("alice", "wonder-land");
        return true;
    }
    int asked = 0;
    std::string askedFor;
};

class RealProxies : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stack.ok()) << stack.error;
        GlobalCredentials().Clear();
        SetCredentialsPrompt(nullptr);
        ForgetRememberedProxy();
    }
    void TearDown() override {
        SetCredentialsPrompt(nullptr);
        GlobalCredentials().Clear();
        ForgetRememberedProxy();
        GlobalProxySettings() = ProxySettings{};
        GlobalConnectMode() = ConnectMode::Undetermined;
        SetNameLookup(nullptr);
    }

    static void UseProxies(ProxySettings settings) {
        GlobalProxySettings() = std::move(settings);
        GlobalConnectMode() = ConnectMode::TryProxies;
    }

    // Lists the test account's home folder with curl through the in-process relay.
    RunResult ListThrough(int relayPort) {
        return RunProgram({"curl", "-sS", "--ftp-pasv", "--disable-epsv", "--max-time", "30", "-u",
                           std::string(RunningStack::kUser) + ":" + RunningStack::kPassword,
                           "ftp://127.0.0.1:" + std::to_string(relayPort) + "/"},
                          60s);
    }

    std::string ConnectLine() const { return "CONNECT 127.0.0.1:" + std::to_string(stack.serverPort); }

    RunningStack stack{false};
};

TEST_F(RealProxies, HttpTunnelSettlesAndSticks) {
    WriteFile(stack.Home() / "through-tinyproxy.txt", "x");
    Tinyproxy proxy;
    ASSERT_TRUE(proxy.ok()) << proxy.error();
    UseProxies({"127.0.0.1", proxy.port(), "", 0});
    relaytest::InProcessRelay relay(stack.serverPort);

    RunResult listed = ListThrough(relay.port());
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("through-tinyproxy.txt"), std::string::npos);
    EXPECT_EQ(GlobalConnectMode().load(), ConnectMode::HttpTunnel);
    EXPECT_NE(proxy.Log().find(ConnectLine()), std::string::npos) << proxy.Log();

    proxy.Stop(); // no fallback once the tunnel is settled
    EXPECT_NE(ListThrough(relay.port()).status, 0);
    EXPECT_EQ(GlobalConnectMode().load(), ConnectMode::HttpTunnel);
}

TEST_F(RealProxies, ProxyDemandingCredentialsBringsUpThePrompt) {
    Tinyproxy proxy({.user = "alice", .password = "wonder-land", .onlyPort = std::nullopt});
    ASSERT_TRUE(proxy.ok()) << proxy.error();
    auto prompt = std::make_shared<ScriptedPrompt>();
    SetCredentialsPrompt(prompt);
    UseProxies({"127.0.0.1", proxy.port(), "", 0});
    relaytest::InProcessRelay relay(stack.serverPort);

    RunResult listed = ListThrough(relay.port());
    ASSERT_EQ(listed.status, 0) << listed.err << proxy.Log();
    EXPECT_EQ(prompt->asked, 1); // later connections reuse the token
    EXPECT_EQ(prompt->askedFor, "127.0.0.1");
    EXPECT_EQ(GlobalCredentials().Token(), EncodeCredentials("alice", "wonder-land"));
    EXPECT_EQ(GlobalConnectMode().load(), ConnectMode::HttpTunnel);
}

TEST_F(RealProxies, CredentialsWithNobodyToAskFail) {
    Tinyproxy proxy({.user = "alice", .password = "wonder-land", .onlyPort = std::nullopt});
    ASSERT_TRUE(proxy.ok()) << proxy.error();
    UseProxies({"127.0.0.1", proxy.port(), "", 0});
    relaytest::InProcessRelay relay(stack.serverPort);

    // With no SOCKS proxy the relay falls back to a direct connection after the refusal,
    // and asks the proxy again on the next connection: credentials may be known by then.
    RunResult listed = ListThrough(relay.port());
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(GlobalConnectMode().load(), ConnectMode::TryProxies);
    const auto asked = [&] {
        const std::string log = proxy.Log();
        std::size_t count = 0;
        for (std::size_t at = log.find(ConnectLine()); at != std::string::npos;
             at = log.find(ConnectLine(), at + 1))
            ++count;
        return count;
    };
    const std::size_t askedBefore = asked();
    EXPECT_GE(askedBefore, 1u) << proxy.Log();
    listed = ListThrough(relay.port());
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_GT(asked(), askedBefore) << proxy.Log();
}

TEST_F(RealProxies, RefusedTunnelMovesOnToSocks) {
    Tinyproxy proxy({.user = std::nullopt, .password = "", .onlyPort = 9}); // CONNECT to the server's port: 403
    Dante socks;
    ASSERT_TRUE(proxy.ok()) << proxy.error();
    ASSERT_TRUE(socks.ok()) << socks.error();
    UseProxies({"127.0.0.1", proxy.port(), "127.0.0.1", socks.port()});
    relaytest::InProcessRelay relay(stack.serverPort);

    RunResult listed = ListThrough(relay.port());
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(proxy.Log().find(ConnectLine()), std::string::npos) << proxy.Log();
    EXPECT_EQ(GlobalConnectMode().load(), ConnectMode::Socks4);
    EXPECT_NE(socks.Log().find("pass(1): tcp/connect"), std::string::npos) << socks.Log();
}

TEST_F(RealProxies, SocksSettlesAndSticks) {
    Dante socks;
    ASSERT_TRUE(socks.ok()) << socks.error();
    UseProxies({"", 0, "127.0.0.1", socks.port()});
    relaytest::InProcessRelay relay(stack.serverPort);

    ASSERT_EQ(ListThrough(relay.port()).status, 0);
    EXPECT_EQ(GlobalConnectMode().load(), ConnectMode::Socks4);
    EXPECT_NE(socks.Log().find(" 127.0.0.1." + std::to_string(stack.serverPort) + "\n"), std::string::npos)
        << socks.Log();

    socks.Stop();
    EXPECT_NE(ListThrough(relay.port()).status, 0);
    EXPECT_EQ(GlobalConnectMode().load(), ConnectMode::Socks4);
}

// This machine cannot resolve the server's name, the proxy can: the target goes in name
// form, SOCKS 4a first (dante refuses 4a), then SOCKS 5 by name.
TEST_F(RealProxies, UnresolvableTargetGoesByNameToSocks) {
    Dante socks;
    ASSERT_TRUE(socks.ok()) << socks.error();
    SetNameLookup([](const std::string &) -> std::optional<in_addr> { return std::nullopt; });
    UseProxies({"", 0, "127.0.0.1", socks.port()});
    relaytest::InProcessRelay relay(stack.serverPort, {}, "localhost");

    RunResult listed = ListThrough(relay.port());
    ASSERT_EQ(listed.status, 0) << listed.err << socks.Log();
    EXPECT_EQ(GlobalConnectMode().load(), ConnectMode::Socks5); // SOCKS 4a was asked first and refused
    EXPECT_NE(socks.Log().find("pass(1): tcp/connect"), std::string::npos) << socks.Log();
}

} // namespace
