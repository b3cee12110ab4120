// Where a proxy script comes from: "AutoConfigURL" values, local files and web servers
// on loopback (answering with and without a response header).

#include "pac_test_support.h"
#include "relay/discovery/pac_loader.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Follows a proxy script from the configured value to the loaded text. ParseAutoConfigUrl turns
// the value into a pair of server and path, and LoadPacScript takes such a pair, where an empty
// server selects a local file. A web reply may carry a response header, which PacScriptFromReply
// removes to leave the script. Loading reports failure as an empty string, so the failure tests
// compare with "". The web tests talk to a ScriptServer on loopback and resolve names through a
// TableResolver.
struct UrlCase {
    const char *label;
    const char *value;
    // Server first, with its port if the value gave one, then the path. std::nullopt means the
    // value names no usable place.
    std::optional<PacScriptLocation> location;
};

class AutoConfigUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(AutoConfigUrl, NamesFileOrServer) {
    // Comparing the optionals covers both outcomes at once: an empty one equals only another empty
    // one.
    EXPECT_EQ(ParseAutoConfigUrl(GetParam().value), GetParam().location);
}

INSTANTIATE_TEST_SUITE_P(
    Values, AutoConfigUrl,
    ::testing::Values(
        UrlCase{"file_url", "file:///etc/proxy.pac", PacScriptLocation{"", "/etc/proxy.pac"}},
        UrlCase{"file_url_with_drive", "file://C:\\proxy\\proxy.pac",
                PacScriptLocation{"", "C:\\proxy\\proxy.pac"}},
        UrlCase{"drive_letter_path", "C:\\proxy\\proxy.pac", PacScriptLocation{"", "C:\\proxy\\proxy.pac"}},
        UrlCase{"drive_letter_after_spaces", "  D:/x.pac", PacScriptLocation{"", "D:/x.pac"}},
        UrlCase{"backslash_path", "\\\\server\\share\\p.pac",
                PacScriptLocation{"", "\\\\server\\share\\p.pac"}},
        UrlCase{"absolute_path", "/etc/xdg/proxy.pac", PacScriptLocation{"", "/etc/xdg/proxy.pac"}},
        UrlCase{"web_address", "http://wpad.example/proxy.pac",
                PacScriptLocation{"wpad.example", "/proxy.pac"}},
        UrlCase{"web_address_with_port", "http://127.0.0.1:8081/a/b.pac",
                PacScriptLocation{"127.0.0.1:8081", "/a/b.pac"}},
        UrlCase{"web_address_without_scheme", "wpad.example/wpad.dat",
                PacScriptLocation{"wpad.example", "/wpad.dat"}},
        UrlCase{"web_address_without_path", "http://wpad.example", PacScriptLocation{"wpad.example", "/"}},
        UrlCase{"empty", "", std::nullopt}, UrlCase{"spaces_only", "   ", std::nullopt},
        UrlCase{"file_url_without_path", "file://", std::nullopt},
        UrlCase{"no_host", "http:///x.pac", std::nullopt}),
    [](const auto &info) { return info.param.label; });

struct ReplyCase {
    const char *label;
    const char *reply;
    // Empty where the reply must yield no script, as for an error status.
    const char *script;
};

class ServerReply : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ServerReply, GivesTheScript) {
    EXPECT_EQ(PacScriptFromReply(GetParam().reply), GetParam().script);
}

// A reply without a status line is the script itself. Otherwise the header ends at the first empty
// line, written with either kind of line end, and later empty lines belong to the body:
// "a\r\n\r\nb" comes back unchanged. A header that never reaches its empty line yields nothing,
// even with status 200.
INSTANTIATE_TEST_SUITE_P(
    Replies, ServerReply,
    ::testing::Values(ReplyCase{"bare_script", "function F() {}", "function F() {}"},
                      ReplyCase{"with_header", "HTTP/1.1 200 OK\r\nContent-Type: x\r\n\r\nfunction F() {}",
                                "function F() {}"},
                      ReplyCase{"header_with_bare_line_feeds", "HTTP/1.0 200 OK\nA: b\n\nbody", "body"},
                      ReplyCase{"body_with_empty_lines", "HTTP/1.0 200 OK\r\n\r\na\r\n\r\nb", "a\r\n\r\nb"},
                      ReplyCase{"not_found", "HTTP/1.1 404 Not Found\r\n\r\nfunction F() {}", ""},
                      ReplyCase{"header_never_ends", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n", ""},
                      ReplyCase{"empty", "", ""}),
    [](const auto &info) { return info.param.label; });

TEST(StripTrailingControls, RemovesLineEndsAndNuls) {
    // The length is given because the literal holds a NUL, where construction from a plain pointer
    // would stop. The seven bytes are "abc", CR, LF, NUL and 0x1a.
    EXPECT_EQ(StripTrailingControls(std::string("abc\r\n\0\x1a", 7)), "abc");
    // Only the end is trimmed; a line feed between other characters stays.
    EXPECT_EQ(StripTrailingControls("a\nb"), "a\nb");
    EXPECT_EQ(StripTrailingControls("\n\n"), "");
}

// Ends in a line feed, and the load tests compare against the whole text, so they also show that
// loading keeps the trailing line end.
const char *const kScript = "function FindProxyForURL(url, host) { return \"PROXY p:3128\"; }\n";

TEST(LoadPacScriptFromFile, ReadsUpTo32768Bytes) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "proxy.pac", kScript);
    pactest::TableResolver resolver;
    EXPECT_EQ(LoadPacScript("", (dir / "proxy.pac").string(), resolver), kScript);
    testsupport::WriteFile(dir / "big.pac", std::string(40000, 'x'));
    // An oversized file is cut at the limit and not refused: 40000 bytes go in and the first 32768
    // come back.
    EXPECT_EQ(LoadPacScript("", (dir / "big.pac").string(), resolver).size(), kPacMaxFileScript);
    EXPECT_EQ(LoadPacScript("", (dir / "missing.pac").string(), resolver), "");
}

struct WebCase {
    const char *label;
    // A std::string, unlike the pointers in ReplyCase, because some rows build their text by
    // joining or repeating.
    std::string reply;
    std::string script;
};

class LoadPacScriptFromWeb : public ::testing::TestWithParam<WebCase> {};

TEST_P(LoadPacScriptFromWeb, SendsThePlainRequestAndReadsTheScript) {
    pactest::ScriptServer server(GetParam().reply);
    pactest::TableResolver resolver;
    EXPECT_EQ(LoadPacScript(server.address(), "/proxy.pac", resolver), GetParam().script);
    // ASSERT stops the test here if no request arrived, so the index below stays within the list.
    ASSERT_EQ(server.requests().size(), 1u);
    // The request line has no protocol version and no header fields follow. A server may answer
    // this old form with the bare script, which the "without_header" row covers.
    EXPECT_EQ(server.requests()[0], "GET /proxy.pac\r\n\r\n");
}

// The web limit, 31744 bytes, is 1024 below the one for files; a longer reply is likewise cut and
// not refused.
INSTANTIATE_TEST_SUITE_P(
    Servers, LoadPacScriptFromWeb,
    ::testing::Values(
        WebCase{"without_header", kScript, kScript},
        WebCase{"with_header",
                std::string("HTTP/1.0 200 OK\r\nContent-Type: application/x-ns-proxy-autoconfig\r\n\r\n") +
                    kScript,
                kScript},
        WebCase{"error_status", "HTTP/1.0 404 Not Found\r\n\r\nnot here", ""},
        WebCase{"stops_at_31744_bytes", std::string(40000, 'x'), std::string(kPacMaxWebScript, 'x')}),
    [](const auto &info) { return info.param.label; });

TEST(LoadPacScriptFromWebByName, ResolvesTheServerName) {
    pactest::ScriptServer server(kScript);
    pactest::TableResolver resolver(std::map<std::string, std::string>{{"wpad.test", "127.0.0.1"}});
    EXPECT_EQ(LoadPacScript("wpad.test:" + std::to_string(server.port()), "/wpad.dat", resolver), kScript);
    // The port is split off before the lookup, so the resolver sees the bare name, and sees it
    // once.
    EXPECT_EQ(resolver.lookups, std::vector<std::string>{"wpad.test"});
}

TEST(LoadPacScriptFromWebFailures, GiveAnEmptyScript) {
    pactest::TableResolver resolver;
    EXPECT_EQ(LoadPacScript("unknown.test", "/p.pac", resolver), "");
    // The address is valid here but nothing is expected to listen on the port, so the failure
    // comes from connecting and not from the lookup.
    EXPECT_EQ(
        LoadPacScript("127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort()), "/p.pac", resolver),
        "");
    // Port numbers end at 65535, so this one cannot be used; the next line leaves the port out
    // after the colon.
    EXPECT_EQ(LoadPacScript("127.0.0.1:99999", "/p.pac", resolver), "");
    EXPECT_EQ(LoadPacScript("127.0.0.1:", "/p.pac", resolver), "");
}

TEST(LoadPacScriptFromWebFailures, ServerThatNeverAnswersIsGivenUpOn) {
    pactest::ScriptServer server("", true);
    pactest::TableResolver resolver;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(LoadPacScript(server.address(), "/p.pac", resolver, PacFetchLimits{1s, 300ms}), "");
    // The two limits add up to 1.3 seconds. The wide margin allows for a slow machine and still
    // catches a load that ignores them. The steady clock keeps changes of the system time out of
    // the measurement.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

} // namespace
