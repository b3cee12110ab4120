// Discovery over the user's and the machine's store: proxy scripts first, then
// "ProxyEnable" and "ProxyServer", with real script files and a script web server.

#include "pac_test_support.h"
#include "relay/discovery/proxy_discovery.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Runs proxy discovery from stored settings through real script evaluation to the resulting
// proxies and connect mode. Each table row describes a user's and a machine's store, the fixture
// turns them into InternetSettings that point at script files it has just written, and
// DiscoverFromStores settles the outcome. Two further tests fetch the script from a loopback
// server and start from settings files found through the environment. This constant exists for its
// initializer: the comma expression calls UseScriptEngine during static initialization, ahead of
// the tests, and then yields true.
const bool kEngine = (pactest::UseScriptEngine(), true);

// The script gives the same answer for every address. The answer is pasted between double quotes
// unescaped, so it must contain no quote or backslash.
std::string Entry(const char *answer) {
    return std::string("function FindProxyForURL(url, host) { return \"") + answer + "\"; }\n";
}

// "AutoConfigURL" values may name "{dir}", the folder holding the test's scripts.
struct Store {
    // The defaults describe a store that is present but names no script and has its proxy switched
    // off. Rows can therefore give only the leading members they need.
    const char *autoConfigUrl = "";
    std::uint32_t proxyEnable = 0;
    const char *proxyServer = "";
};

struct DiscoveryCase {
    const char *label;
    // std::nullopt is a store that does not exist, which differs from an empty one. A disabled
    // user store ends in Direct when a disabled machine store follows it, but in Undetermined when
    // there is none.
    std::optional<Store> user;
    std::optional<Store> machine;
    // HTTP host and port, then SOCKS host and port. An empty pair of braces expects no hosts and
    // both ports 0.
    ProxySettings expected;
    ConnectMode mode;
};

class Discovery : public ::testing::TestWithParam<DiscoveryCase> {
protected:
    // Runs for every row, so each test has its own set of scripts. No "none.pac" is written,
    // because the "missing_script_leads_on" row depends on its absence.
    Discovery() {
        // Names two proxies of the same kind; the rows that use it expect only the first,
        // "cache1".
        testsupport::WriteFile(dir / "two.pac", Entry("PROXY cache1:3128; PROXY cache2:3128"));
        testsupport::WriteFile(dir / "socks.pac", Entry("SOCKS sx:1080"));
        testsupport::WriteFile(dir / "direct.pac", Entry("DIRECT"));
        // A helper and the entry: the answer comes from the helper.
        testsupport::WriteFile(dir / "helper.pac",
                               "function pick(h) { return \"PROXY \" + h + \":8000\"; }\r\n"
                               "function FindProxyForURL(url, host) { return pick(\"h1\"); }\r\n\r\n");
        // Has one closing brace too many, so it does not parse as a script.
        testsupport::WriteFile(dir / "broken.pac", "function FindProxyForURL(url, host) { return ; ;; }}");
    }

    // The folder's path is known only at run time, while the table is built beforehand, so the
    // rows carry a placeholder that is filled in here. A missing store stays missing.
    std::optional<InternetSettings> Settings(const std::optional<Store> &store) const {
        if (!store)
            return std::nullopt;
        std::string url = store->autoConfigUrl;
        // Replaces the first placeholder only; 5 is the length of "{dir}". Values without it pass
        // through unchanged.
        if (const auto at = url.find("{dir}"); at != std::string::npos)
            url.replace(at, 5, dir.path().string());
        return InternetSettings{url, store->proxyEnable, store->proxyServer};
    }

    // As a member it exists before the constructor's body runs, which writes the scripts into it.
    testsupport::TempDir dir;
};

TEST_P(Discovery, SettlesProxiesAndMode) {
    const DiscoveryResult result =
        DiscoverFromStores(Settings(GetParam().user), Settings(GetParam().machine), "storage.example");
    // Checked whatever the mode is, so Direct and Undetermined rows also show that no proxy was
    // left behind in the settings.
    EXPECT_EQ(result.settings.httpHost, GetParam().expected.httpHost);
    EXPECT_EQ(result.settings.httpPort, GetParam().expected.httpPort);
    EXPECT_EQ(result.settings.socksHost, GetParam().expected.socksHost);
    EXPECT_EQ(result.settings.socksPort, GetParam().expected.socksPort);
    EXPECT_EQ(result.mode, GetParam().mode);
}

// Within a store the script comes first. If it answers DIRECT, fails or is missing, the same
// store's ProxyEnable and ProxyServer decide. A server without a protocol, such as "p2:3128",
// fills both the HTTP and the SOCKS side, while a list fills them separately and its "https" item
// shows up in neither. A disabled user store passes on to the machine's store. An enabled one ends
// the search even when its server is empty: the machine's "m:1" goes unused and the mode is
// Direct.
INSTANTIATE_TEST_SUITE_P(
    Stores, Discovery,
    ::testing::Values(
        DiscoveryCase{"no_store", std::nullopt, std::nullopt, {}, ConnectMode::Undetermined},
        DiscoveryCase{"file_url_script_two_proxies",
                      Store{"file://{dir}/two.pac"},
                      std::nullopt,
                      {"cache1", 3128, "", 0},
                      ConnectMode::TryProxies},
        // A local path without "file://" (a path beginning with "/" on this platform).
        DiscoveryCase{"plain_path_script",
                      Store{"  {dir}/two.pac"},
                      std::nullopt,
                      {"cache1", 3128, "", 0},
                      ConnectMode::TryProxies},
        DiscoveryCase{"socks_only_script",
                      Store{"file://{dir}/socks.pac"},
                      std::nullopt,
                      {"", 0, "sx", 1080},
                      ConnectMode::TryProxies},
        DiscoveryCase{"script_with_helper",
                      Store{"file://{dir}/helper.pac"},
                      std::nullopt,
                      {"h1", 8000, "", 0},
                      ConnectMode::TryProxies},
        DiscoveryCase{"direct_script_leads_on_to_proxy_server",
                      Store{"file://{dir}/direct.pac", 1, "p2:3128"},
                      std::nullopt,
                      {"p2", 3128, "p2", 3128},
                      ConnectMode::TryProxies},
        DiscoveryCase{"broken_script_leads_on_to_proxy_server",
                      Store{"file://{dir}/broken.pac", 1, "p2:3128"},
                      std::nullopt,
                      {"p2", 3128, "p2", 3128},
                      ConnectMode::TryProxies},
        DiscoveryCase{"missing_script_leads_on",
                      Store{"file://{dir}/none.pac", 0},
                      Store{"", 0},
                      {},
                      ConnectMode::Direct},
        DiscoveryCase{"direct_script_and_disabled_without_machine_store",
                      Store{"file://{dir}/direct.pac", 0},
                      std::nullopt,
                      {},
                      ConnectMode::Undetermined},
        DiscoveryCase{
            "disabled_in_both_stores", Store{"", 0, "p:1"}, Store{"", 0, "q:2"}, {}, ConnectMode::Direct},
        DiscoveryCase{"per_protocol_list",
                      Store{"", 1, "http=p1:8080;https=p1:8443;socks=s1:1080"},
                      std::nullopt,
                      {"p1", 8080, "s1", 1080},
                      ConnectMode::TryProxies},
        DiscoveryCase{
            "enabled_without_usable_server", Store{"", 1, ""}, Store{"", 1, "m:1"}, {}, ConnectMode::Direct},
        DiscoveryCase{"user_store_ends_discovery",
                      Store{"", 1, "u:1"},
                      Store{"file://{dir}/two.pac"},
                      {"u", 1, "u", 1},
                      ConnectMode::TryProxies},
        DiscoveryCase{"user_disabled_machine_script",
                      Store{"", 0},
                      Store{"file://{dir}/socks.pac"},
                      {"", 0, "sx", 1080},
                      ConnectMode::TryProxies},
        DiscoveryCase{"user_missing_machine_server",
                      std::nullopt,
                      Store{"", 1, "m:3128"},
                      {"m", 3128, "m", 3128},
                      ConnectMode::TryProxies}),
    [](const auto &info) { return info.param.label; });

TEST(DiscoveryOverTheWeb, ScriptFromALocalServer) {
    // The header has to be removed before the script can be evaluated, so this also covers the
    // path from the web reply to the engine.
    pactest::ScriptServer server("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + Entry("PROXY web:3128"));
    const DiscoveryResult result =
        DiscoverFromStores(InternetSettings{"http://" + server.address() + "/proxy.pac", 0, ""}, std::nullopt,
                           "storage.example");
    EXPECT_EQ(result.settings.httpHost, "web");
    EXPECT_EQ(result.settings.httpPort, 3128);
    // ProxyEnable is 0 in this store, yet the mode is TryProxies, because a script that names a
    // proxy settles the matter before that value counts.
    EXPECT_EQ(result.mode, ConnectMode::TryProxies);
}

// The whole path as the relay takes it: settings files found through the environment,
// outcome written to the process-wide values.
TEST(DiscoverProxies, FillsTheProcessWideSettings) {
    testsupport::TempDir user, machine;
    std::filesystem::create_directories(user / "Quorix");
    // The user's store is present but switched off, which sends discovery on to the machine's
    // store.
    testsupport::WriteFile(user / "Quorix" / "internet.ini", "ProxyEnable=0\n");
    std::filesystem::create_directories(machine / "Quorix");
    testsupport::WriteFile(machine / "Quorix" / "internet.ini", "[Internet Settings]\nAutoConfigURL=file://" +
                                                                    (machine / "m.pac").string() + "\n");
    // One answer with both kinds of proxy, so a single script fills the HTTP and the SOCKS
    // settings.
    testsupport::WriteFile(machine / "m.pac", Entry("PROXY mp:8080; SOCKS ms:1080"));
    // Both variables must be set before discovery runs, since they lead it to the two files. The
    // final 1 replaces existing values, which keeps the settings of the account running the tests
    // out of the result.
    setenv("XDG_CONFIG_HOME", user.path().c_str(), 1);
    setenv("XDG_CONFIG_DIRS", machine.path().c_str(), 1);

    DiscoverProxies("storage.example");

    // DiscoverProxies returns nothing that is used here; the outcome is read back from values
    // shared by the whole process.
    EXPECT_EQ(GlobalProxySettings().httpHost, "mp");
    EXPECT_EQ(GlobalProxySettings().httpPort, 8080);
    EXPECT_EQ(GlobalProxySettings().socksHost, "ms");
    EXPECT_EQ(GlobalProxySettings().socksPort, 1080);
    EXPECT_EQ(GlobalConnectMode(), ConnectMode::TryProxies);
}

} // namespace
