// The real relay finds its way to the reference server through real proxies that only
// its Internet settings name: a proxy script returning tinyproxy, and "ProxyServer"
// naming dante.

#include "pac_test_support.h"
#include "real_proxies.h"
#include "running_stack.h"

#include <gtest/gtest.h>

namespace {

using namespace testsupport;
using namespace std::chrono_literals;

// Proves each discovery route twice over: curl must get a listing through the relay, and the
// proxy's own log must show that the connection passed through it. Every test first starts its
// proxy, because the proxy's port goes into the script or settings, then calls StartRelay and
// finally ListHome. The fixture owns the server stack, the settings folders and the relay process.
class DiscoveryEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(stack.ok()) << stack.error; }

    // The relay with `settings` as the user's settings file and no machine store.
    void StartRelay(const std::string &settings) {
        // The settings have to be on disk before the relay process is launched below.
        std::filesystem::create_directories(userConfig / "Quorix");
        WriteFile(userConfig / "Quorix" / "internet.ini", settings);
        relayPort = FreeLoopbackPort();
        // Both XDG variables point into temporary folders, so settings of the person running the
        // tests cannot influence the outcome.
        relay = std::make_unique<ChildProcess>(
            std::vector<std::string>{ProgramPath("Quorix_net"), stack.ServerAddress(), "-p",
                                     std::to_string(relayPort)},
            std::map<std::string, std::string>{{"XDG_CONFIG_HOME", userConfig.path().string()},
                                               {"XDG_CONFIG_DIRS", machineConfig.path().string()},
                                               {"QUORIX_RELAY_DEBUG", "1"}});
        // The wait also ends when the relay exits, which avoids sitting out the 20 seconds; the
        // second running() check then turns that exit into a failure with its error output.
        ASSERT_TRUE(WaitUntil([&] { return TcpClient(relayPort).connected() || !relay->running(); }, 20s) &&
                    relay->running())
            << relay->Stderr();
    }

    // A listing of the home folder by curl through the relay: control and data links.
    RunResult ListHome() const {
        // Disabling EPSV makes curl use PASV. Its own limit of 60 seconds lies below the 90 given
        // to RunProgram, leaving curl time to report a timeout itself.
        return RunProgram({"curl", "-sS", "--ftp-pasv", "--disable-epsv", "--max-time", "60", "-u",
                           std::string(RunningStack::kUser) + ":" + RunningStack::kPassword, "--list-only",
                           "ftp://127.0.0.1:" + std::to_string(relayPort) + "/"},
                          90s);
    }

    RunningStack stack{false};
    TempDir userConfig;
    TempDir machineConfig;
    int relayPort = 0;
    // Declared last, so it is destroyed first, while the folders and the server stack still exist.
    std::unique_ptr<ChildProcess> relay;
};

std::string ScriptNaming(int proxyPort) {
    return "// company proxy rules\n"
           "function proxyFor(port) { return \"PROXY 127.0.0.1:\" + port + \"; DIRECT\"; }\n"
           "function FindProxyForURL(url, host) {\n"
           "  if (isPlainHostName(host) || shExpMatch(host, \"*.intranet\")) return \"DIRECT\";\n"
           "  return proxyFor(" +
           std::to_string(proxyPort) +
           ");\n"
           "}\n";
}

TEST_F(DiscoveryEndToEnd, ScriptFileLeadsThroughTinyproxy) {
    Tinyproxy proxy;
    ASSERT_TRUE(proxy.ok()) << proxy.error();
    WriteFile(userConfig / "proxy.pac", ScriptNaming(proxy.port()));
    StartRelay("[Internet Settings]\nAutoConfigURL=file://" + (userConfig / "proxy.pac").string() +
               "\nProxyEnable=0\n");

    const RunResult listing = ListHome();
    ASSERT_EQ(listing.status, 0) << listing.err << relay->Stderr();
    EXPECT_NE(proxy.Log().find("CONNECT"), std::string::npos) << proxy.Log();
    EXPECT_NE(proxy.Log().find(":" + std::to_string(stack.serverPort)), std::string::npos) << proxy.Log();
}

TEST_F(DiscoveryEndToEnd, ScriptFromAWebServerLeadsThroughTinyproxy) {
    Tinyproxy proxy;
    ASSERT_TRUE(proxy.ok()) << proxy.error();
    // The reply carries no Content-Length; its end is marked by ScriptServer closing the
    // connection.
    pactest::ScriptServer scripts(
        "HTTP/1.0 200 OK\r\nContent-Type: application/x-ns-proxy-autoconfig\r\n\r\n" +
        ScriptNaming(proxy.port()));
    StartRelay("AutoConfigURL=http://" + scripts.address() + "/proxy.pac\n");

    const RunResult listing = ListHome();
    ASSERT_EQ(listing.status, 0) << listing.err << relay->Stderr();
    // Exact equality demands a single fetch consisting of the request line and a blank line,
    // without any header.
    EXPECT_EQ(scripts.requests(), std::vector<std::string>{"GET /proxy.pac\r\n\r\n"});
    EXPECT_NE(proxy.Log().find("CONNECT"), std::string::npos) << proxy.Log();
}

TEST_F(DiscoveryEndToEnd, ProxyServerLeadsThroughDante) {
    Dante dante;
    ASSERT_TRUE(dante.ok()) << dante.error();
    // No script is named here, so the SOCKS entry is the only proxy the settings offer.
    StartRelay("ProxyEnable=1\nProxyServer=socks=127.0.0.1:" + std::to_string(dante.port()) + "\n");

    const RunResult listing = ListHome();
    ASSERT_EQ(listing.status, 0) << listing.err << relay->Stderr();
    EXPECT_NE(dante.Log().find("pass"), std::string::npos) << dante.Log();
    EXPECT_NE(dante.Log().find(std::to_string(stack.serverPort)), std::string::npos) << dante.Log();
}

} // namespace
