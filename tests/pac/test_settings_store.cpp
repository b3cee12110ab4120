// The user's and the machine's Internet settings: settings files, the proxy environment
// variables standing in for a missing user file, and "ProxyServer" values.

#include "relay/discovery/settings_store.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Tests give the settings code its variables through a lookup callback built from a map, so each
// test states which variables exist. Table-driven suites cover the text parser, the proxy
// variables and the "ProxyServer" values; the remaining tests write files into temporary folders
// to check which path is chosen and whether file or variables win. The returned lambda owns the
// map it was given, so a lookup stays usable after the argument is gone.
EnvironmentLookup Environment(std::map<std::string, std::string> values) {
    return [values = std::move(values)](const std::string &name) -> std::optional<std::string> {
        const auto found = values.find(name);
        // A name absent from the map gives nullopt while a name mapped to "" gives an empty
        // string, so "unset" and "set but empty" remain different inputs. The nothing_set and
        // empty_value rows below rely on that.
        if (found == values.end())
            return std::nullopt;
        return found->second;
    };
}

struct IniCase {
    const char *label;
    const char *text;
    const char *autoConfigUrl;
    std::uint32_t proxyEnable;
    const char *proxyServer;
};

class SettingsFile : public ::testing::TestWithParam<IniCase> {};

TEST_P(SettingsFile, GivesTheThreeValues) {
    const InternetSettings settings = ParseInternetSettings(GetParam().text);
    EXPECT_EQ(settings.autoConfigUrl, GetParam().autoConfigUrl);
    EXPECT_EQ(settings.proxyEnable, GetParam().proxyEnable);
    EXPECT_EQ(settings.proxyServer, GetParam().proxyServer);
}

// Only the first equals sign splits a line: "ProxyServer=http=a:1" keeps "http=a:1" as its value.
// Section headers and both comment styles are passed over, so "x:1" in the commented line must not
// show up, and " = p:1\r\n" comes down to "p:1". ProxyEnable is kept as a number, not reduced to a
// flag, which is why 2 stays 2. The labels become test names, so they must be unique and hold just
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Texts, SettingsFile,
    ::testing::Values(
        IniCase{"all_three", "AutoConfigURL=file:///p.pac\nProxyEnable=1\nProxyServer=p:3128\n",
                "file:///p.pac", 1, "p:3128"},
        IniCase{"sections_comments_and_spaces",
                "# proxies\n[Internet Settings]\n; old: ProxyServer=x:1\n  ProxyEnable = 1 \r\nProxyServer = "
                "p:1\r\n",
                "", 1, "p:1"},
        IniCase{"keys_ignore_case", "autoconfigurl=http://w/p.pac\nPROXYENABLE=1", "http://w/p.pac", 1, ""},
        IniCase{"quoted_value", "ProxyServer=\"http=a:1;socks=b:2\"", "", 0, "http=a:1;socks=b:2"},
        IniCase{"missing_enable_is_zero", "ProxyServer=p:1", "", 0, "p:1"},
        IniCase{"enable_not_a_number_is_zero", "ProxyEnable=yes", "", 0, ""},
        IniCase{"value_with_equals_sign", "ProxyServer=http=a:1", "", 0, "http=a:1"},
        IniCase{"line_without_equals_ignored", "ProxyEnable\nProxyServer=p:1", "", 0, "p:1"},
        IniCase{"unknown_keys_ignored", "Other=1\nProxyEnable=2", "", 2, ""},
        IniCase{"empty", "", "", 0, ""}),
    [](const auto &info) { return info.param.label; });

// The limit is inclusive: a value of exactly kMaxSettingsText bytes is kept whole, and one byte
// more empties it instead of cutting it short. A shortened host or address would look valid but
// point elsewhere.
TEST(SettingsFileLimits, ValuesLongerThan1024BytesCountAsMissing) {
    const std::string longest(kMaxSettingsText, 'a');
    EXPECT_EQ(ParseInternetSettings("ProxyServer=" + longest).proxyServer, longest);
    EXPECT_EQ(ParseInternetSettings("ProxyServer=" + longest + "a").proxyServer, "");
}

struct EnvCase {
    const char *label;
    std::map<std::string, std::string> env;
    std::optional<std::string> proxyServer; // nothing: the store is missing
};

class ProxyEnvironment : public ::testing::TestWithParam<EnvCase> {};

TEST_P(ProxyEnvironment, StandsForTheUserStore) {
    const auto settings = SettingsFromProxyEnvironment(Environment(GetParam().env));
    // This has to be an ASSERT: if a result came back where the row expects none, the comparison
    // below would dereference an empty optional.
    ASSERT_EQ(settings.has_value(), GetParam().proxyServer.has_value());
    if (settings) {
        EXPECT_EQ(settings->proxyServer, *GetParam().proxyServer);
        // A store made from variables is switched on, as the variables have no counterpart to
        // ProxyEnable. Text from a file without that key gives 0 instead.
        EXPECT_EQ(settings->proxyEnable, 1u);
        EXPECT_EQ(settings->autoConfigUrl, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Variables, ProxyEnvironment,
    ::testing::Values(
        EnvCase{"nothing_set", {}, std::nullopt},
        EnvCase{"http_proxy", {{"http_proxy", "http://cache:3128/"}}, "http=cache:3128"},
        EnvCase{"upper_case", {{"HTTP_PROXY", "cache:8080"}}, "http=cache:8080"},
        EnvCase{
            "https_proxy_first", {{"http_proxy", "http://a:1"}, {"https_proxy", "http://b:2"}}, "http=b:2"},
        EnvCase{"credentials_dropped", {{"https_proxy", "http://user:pw@cache:3128"}}, "http=cache:3128"},
        EnvCase{"default_http_port", {{"http_proxy", "http://cache"}}, "http=cache:80"},
        EnvCase{"socks5", {{"all_proxy", "socks5://s:1080"}}, "socks=s:1080"},
        EnvCase{"socks4a", {{"ALL_PROXY", "socks4a://s:1081"}}, "socks=s:1081"},
        EnvCase{"socks_default_port", {{"all_proxy", "socks://s"}}, "socks=s:1080"},
        EnvCase{"both", {{"http_proxy", "h:1"}, {"all_proxy", "socks4://s:2"}}, "http=h:1;socks=s:2"},
        EnvCase{"all_proxy_without_socks_scheme", {{"all_proxy", "http://h:1"}}, std::nullopt},
        EnvCase{"empty_value", {{"http_proxy", ""}}, std::nullopt},
        EnvCase{"unusable_port", {{"http_proxy", "http://h:port"}}, std::nullopt},
        EnvCase{"unusable_then_usable", {{"https_proxy", "ftp://x:1"}, {"http_proxy", "h:3"}}, "http=h:3"}),
    [](const auto &info) { return info.param.label; });

TEST(UserStore, FollowsTheConfigFolder) {
    EXPECT_EQ(UserInternetSettingsPath(Environment({{"XDG_CONFIG_HOME", "/c"}, {"HOME", "/h"}})),
              std::filesystem::path("/c/Quorix/internet.ini"));
    // A relative XDG_CONFIG_HOME is treated as if it were unset, so the path falls back to .config
    // below HOME. With neither variable there is no path at all.
    EXPECT_EQ(UserInternetSettingsPath(Environment({{"XDG_CONFIG_HOME", "relative"}, {"HOME", "/h"}})),
              std::filesystem::path("/h/.config/Quorix/internet.ini"));
    EXPECT_EQ(UserInternetSettingsPath(Environment({})), std::nullopt);
}

TEST(UserStore, FileWinsOverTheEnvironment) {
    testsupport::TempDir dir;
    const auto env = Environment({{"XDG_CONFIG_HOME", dir.path().string()}, {"http_proxy", "h:1"}});
    // Read before the file exists, this shows that the variables alone would give a result; the
    // same lookup is then used again once the file is there.
    EXPECT_EQ(ReadUserInternetSettings(env)->proxyServer, "http=h:1");
    std::filesystem::create_directories(dir / "Quorix");
    // The file leaves out ProxyServer on purpose. The empty server read back shows that a file
    // replaces the variables as a whole and is not filled up from them with "http=h:1".
    testsupport::WriteFile(dir / "Quorix" / "internet.ini", "ProxyEnable=0\n");
    const auto fromFile = ReadUserInternetSettings(env);
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(fromFile->proxyEnable, 0u);
    EXPECT_EQ(fromFile->proxyServer, "");
}

TEST(UserStore, MissingWithoutFileAndVariables) {
    testsupport::TempDir dir;
    EXPECT_FALSE(ReadUserInternetSettings(Environment({{"XDG_CONFIG_HOME", dir.path().string()}})));
}

TEST(MachineStore, FirstConfigFolderThatHasTheFile) {
    testsupport::TempDir first, second;
    std::filesystem::create_directories(second / "Quorix");
    testsupport::WriteFile(second / "Quorix" / "internet.ini", "ProxyServer=m:3128\nProxyEnable=1\n");
    // Neither the existing folder without a file nor the relative entry may stop the search, which
    // has to go on to the third entry.
    const auto env =
        Environment({{"XDG_CONFIG_DIRS", first.path().string() + ":relative:" + second.path().string()}});
    EXPECT_EQ(MachineInternetSettingsPath(env), second / "Quorix" / "internet.ini");
    EXPECT_EQ(ReadMachineInternetSettings(env)->proxyServer, "m:3128");
    EXPECT_FALSE(ReadMachineInternetSettings(Environment({{"XDG_CONFIG_DIRS", first.path().string()}})));
}

struct ServerCase {
    const char *label;
    const char *value;
    ProxySettings expected;
};

class ProxyServerValue : public ::testing::TestWithParam<ServerCase> {};

TEST_P(ProxyServerValue, FillsTheProxies) {
    ProxySettings settings;
    // Starts from a fresh ProxySettings, so a row whose expected value is {} states that the call
    // left the defaults as they were.
    ApplyProxyServer(GetParam().value, settings);
    EXPECT_EQ(settings.httpHost, GetParam().expected.httpHost);
    EXPECT_EQ(settings.httpPort, GetParam().expected.httpPort);
    EXPECT_EQ(settings.socksHost, GetParam().expected.socksHost);
    EXPECT_EQ(settings.socksPort, GetParam().expected.socksPort);
}

// A bare "p2:3128" serves both http and socks, while named entries fill just their own side. An
// entry without a port is dropped alone: "http=p1;socks=s1:1080" still sets socks. 70000 is above
// the largest port, 65535, so that value changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Values, ProxyServerValue,
    ::testing::Values(
        ServerCase{"per_protocol", "http=p1:8080;https=p1:8443;socks=s1:1080", {"p1", 8080, "s1", 1080}},
        ServerCase{"per_protocol_other_order", "socks=s1:1080;http=p1:8080", {"p1", 8080, "s1", 1080}},
        ServerCase{"https_only_is_ignored", "https=p1:8443", {}},
        ServerCase{"http_only", "http=p1:8080", {"p1", 8080, "", 0}},
        ServerCase{"host_and_port_for_both", "p2:3128", {"p2", 3128, "p2", 3128}},
        ServerCase{"entry_without_port_ignored", "http=p1;socks=s1:1080", {"", 0, "s1", 1080}},
        ServerCase{"host_without_port", "p2", {}}, ServerCase{"port_out_of_range", "p2:70000", {}},
        ServerCase{"empty", "", {}}),
    [](const auto &info) { return info.param.label; });

} // namespace
