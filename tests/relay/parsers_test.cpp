// The relay's pure parsers of outside input and its small text rules, as tables of cases.

#include "relay/common/log_redaction.h"
#include "relay/network/credentials.h"
#include "relay/network/host_port.h"
#include "relay/network/proxy_answer.h"
#include "relay/sessions/account_lookup.h"
#include "relay/sessions/command_line.h"
#include "relay/sessions/data_relay.h"
#include "relay/sessions/passive_reply.h"
#include "relay/sessions/stream_request.h"

#include <gtest/gtest.h>

namespace {

struct PassiveCase {
    const char *reply;
    int serverPort; // -1: not a usable passive reply
    int localPort;
    const char *rewritten;
};

class PassiveReplyTest : public testing::TestWithParam<PassiveCase> {};

TEST_P(PassiveReplyTest, ParsesAndRewrites) {
    const PassiveCase &c = GetParam();
    const auto parsed = ParsePassiveReply(c.reply);
    if (c.serverPort < 0) {
        EXPECT_FALSE(parsed);
        return;
    }
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->serverPort, c.serverPort);
    EXPECT_EQ(RewritePassiveReply(c.reply, *parsed, c.localPort), c.rewritten);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, PassiveReplyTest,
    testing::Values(PassiveCase{"227 Entering Passive Mode (10,0,0,5,19,137).\r\n", 5001, 50001,
                                "227 Entering Passive Mode (127,0,0,1,195,81)\r\n"},
                    PassiveCase{"227 =(1,2,3,4,0,21)\r\n", 21, 1024, "227 =(127,0,0,1,4,0)\r\n"},
                    PassiveCase{"227 (1,2,3,4,255,255)", 65535, 65533, "227 (127,0,0,1,255,253)\r\n"},
                    PassiveCase{"227 Entering Passive Mode (1,2,3,4, 4, 1)\r\n", 1025, 2000,
                                "227 Entering Passive Mode (127,0,0,1,7,208)\r\n"},
                    PassiveCase{"227 Entering Passive Mode\r\n", -1, 0, ""}, PassiveCase{"227", -1, 0, ""},
                    PassiveCase{"227 )", -1, 0, ""}, PassiveCase{"227 ,)", -1, 0, ""},
                    PassiveCase{"227 1,2)", -1, 0, ""},
                    PassiveCase{"227 (1,2,3,4,5)", 1029, 1024, "227 (127,0,0,1,4,0)\r\n"},
                    PassiveCase{"227 (1,2,3,4,256,1)", -1, 0, ""},
                    PassiveCase{"227 (1,2,3,4,x,y)", -1, 0, ""},
                    PassiveCase{"227 (1,2,3,4,5,99999999999999999999)", -1, 0, ""},
                    PassiveCase{"227 ,,)", -1, 0, ""}, PassiveCase{"227 (,,)", -1, 0, ""}));

struct TokenCase {
    const char *request;
    const char *token;
};

class StreamTokenTest : public testing::TestWithParam<TokenCase> {};

TEST_P(StreamTokenTest, TokenLessItsLastTwoCharacters) {
    EXPECT_EQ(StreamTokenOf(GetParam().request), GetParam().token);
}

INSTANTIATE_TEST_SUITE_P(Requests, StreamTokenTest,
                         testing::Values(TokenCase{"GET /abcdef12 HTTP/1.0\r\n\r\n", "abcdef"},
                                         TokenCase{"GET /ab HTTP/1.0\r\n", ""},
                                         TokenCase{"GET /a HTTP/1.0\r\n", ""},
                                         TokenCase{"GET / HTTP/1.0\r\n", ""}, TokenCase{"GET ", ""},
                                         TokenCase{"GET /abcdef12", "abcdef"},
                                         TokenCase{"GET /abcdef12\r\n", "abcdef"},
                                         TokenCase{"GET /user\r\nX: 1 HTTP", "us"}));

TEST(StreamTokenTest, TokenIsBoundedToTheAccountNameSize) {
    const std::string request = "GET /" + std::string(5000, 'a') + " HTTP/1.0\r\n";
    EXPECT_EQ(StreamTokenOf(request).size(), 255u);
}

struct CommandLineCase {
    std::vector<std::string> arguments;
    const char *host; // nullptr: no host
    int port;
};

class CommandLineTest : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, HostAndListeningPort) {
    const auto line = ParseCommandLine(GetParam().arguments);
    if (GetParam().host == nullptr) {
        EXPECT_FALSE(line);
        return;
    }
    ASSERT_TRUE(line);
    EXPECT_EQ(line->serverHost, GetParam().host);
    EXPECT_EQ(line->listenPort, GetParam().port);
    // Every 1501 here is the default one: the user's relay, which may take another port.
    EXPECT_EQ(line->portGiven, GetParam().port != 1501);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineTest,
    testing::Values(CommandLineCase{{"Quorix_net"}, nullptr, 0},
                    CommandLineCase{{"Quorix_net", "srv"}, "srv", 1501},
                    CommandLineCase{{"Quorix_net", "srv", "-p", "2100"}, "srv", 2100},
                    CommandLineCase{{"Quorix_net", "srv", "-p", "0"}, "srv", 1501},
                    CommandLineCase{{"Quorix_net", "srv", "-p"}, "srv", 1501},
                    CommandLineCase{{"Quorix_net", "srv", "-port", "2100"}, "srv", 2100},
                    CommandLineCase{{"Quorix_net", "srv", "-p", "2100x"}, "srv", 2100},
                    CommandLineCase{{"Quorix_net", "srv", "x", "-p", "2200", "y"}, "srv", 2200},
                    CommandLineCase{{"Quorix_net", "srv", "-p", "-p", "2300"}, "srv", 1501},
                    CommandLineCase{{"Quorix_net", "srv:2121", "-p", "2100"}, "srv:2121", 2100}));

TEST(CommandLineTest, HostIsCutTo255Characters) {
    EXPECT_EQ(ParseCommandLine({"Quorix_net", std::string(300, 'h')})->serverHost.size(), 255u);
}

struct HostPortCase {
    const char *text;
    const char *host;
    int port;
};

class HostPortTest : public testing::TestWithParam<HostPortCase> {};

TEST_P(HostPortTest, PortReplacesTheDefault) {
    const HostPort split = SplitHostPort(GetParam().text, 443);
    EXPECT_EQ(split.host, GetParam().host);
    EXPECT_EQ(split.port, GetParam().port);
}

INSTANTIATE_TEST_SUITE_P(Texts, HostPortTest,
                         testing::Values(HostPortCase{"srv.example", "srv.example", 443},
                                         HostPortCase{"127.0.0.1:2121", "127.0.0.1", 2121},
                                         HostPortCase{"srv:0", "srv", 443},
                                         HostPortCase{"srv:70000", "srv", 443},
                                         HostPortCase{"srv:", "srv", 443},
                                         HostPortCase{"srv:abc", "srv", 443}));

struct LookupAnswerCase {
    const char *answer;
    const char *server; // nullptr: no server named
};

class LookupAnswerTest : public testing::TestWithParam<LookupAnswerCase> {};

TEST_P(LookupAnswerTest, ServerNamed) {
    const auto server = ServerNamedIn(GetParam().answer);
    if (GetParam().server == nullptr)
        EXPECT_FALSE(server);
    else
        EXPECT_EQ(server.value_or("<none>"), GetParam().server);
}

INSTANTIATE_TEST_SUITE_P(Answers, LookupAnswerTest,
                         testing::Values(LookupAnswerCase{"SRVNM files2.example\r\n", "files2.example"},
                                         LookupAnswerCase{"SRVNM 127.0.0.1:2122\n", "127.0.0.1:2122"},
                                         LookupAnswerCase{"SRVNM host\r\nCONNECT evil", "host"},
                                         LookupAnswerCase{"SRVNM \r\n", nullptr},
                                         LookupAnswerCase{"SRVNMhost\r\n", nullptr},
                                         LookupAnswerCase{"ERR no such user\r\n", nullptr},
                                         LookupAnswerCase{"", nullptr}));

struct ProxyStatusCase {
    const char *answer;
    const char *status; // nullptr: no status
    ProxyVerdict verdict;
};

class ProxyAnswerTest : public testing::TestWithParam<ProxyStatusCase> {};

TEST_P(ProxyAnswerTest, StatusAndVerdict) {
    const auto status = ProxyAnswerStatus(GetParam().answer);
    if (GetParam().status == nullptr) {
        EXPECT_FALSE(status);
        return;
    }
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, GetParam().status);
    EXPECT_EQ(JudgeProxyStatus(*status), GetParam().verdict);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ProxyAnswerTest,
    testing::Values(ProxyStatusCase{"HTTP/1.1 200 Connection established\r\n\r\n", "200",
                                    ProxyVerdict::Tunnel},
                    ProxyStatusCase{"HTTP/1.0   200 OK\r\n\r\n", "200", ProxyVerdict::Tunnel},
                    ProxyStatusCase{"HTTP/1.1 407 Proxy Authentication Required\r\n\r\n", "407",
                                    ProxyVerdict::AskCredentials},
                    ProxyStatusCase{"HTTP/1.1 401 Unauthorized\r\n\r\n", "401", ProxyVerdict::AskCredentials},
                    ProxyStatusCase{"HTTP/1.1 403 Forbidden\r\n\r\n", "403", ProxyVerdict::Fail},
                    ProxyStatusCase{"HTTP/1.1 502 Bad Gateway\r\n\r\n", "502", ProxyVerdict::Fail},
                    ProxyStatusCase{"HTTP/1.1 20", nullptr, ProxyVerdict::Fail},
                    ProxyStatusCase{"HTTP/1.1", nullptr, ProxyVerdict::Fail},
                    ProxyStatusCase{"SSH-2.0-OpenSSH\r\n", nullptr, ProxyVerdict::Fail}));

struct SegmentCase {
    const char *listing;
    std::vector<std::string> segments;
};

class ListingSegmentsTest : public testing::TestWithParam<SegmentCase> {};

TEST_P(ListingSegmentsTest, LineWithItsLineEnd) {
    const auto segments = ListingSegments(GetParam().listing);
    EXPECT_EQ(std::vector<std::string>(segments.begin(), segments.end()), GetParam().segments);
}

INSTANTIATE_TEST_SUITE_P(Listings, ListingSegmentsTest,
                         testing::Values(SegmentCase{"a b\r\nc\r\n", {"a b\r\n", "c\r\n"}},
                                         SegmentCase{"one\r\ntwo", {"one\r\n", "two"}}, SegmentCase{"", {}},
                                         SegmentCase{"\r\n\r\nx\n", {"\r\n\r\n", "x\n"}},
                                         SegmentCase{"tab\there\n", {"tab\t", "here\n"}}));

struct Base64Case {
    const char *name;
    const char *password;
    const char *token;
};

class EncodeCredentialsTest : public testing::TestWithParam<Base64Case> {};

TEST_P(EncodeCredentialsTest, StandardBase64OfNameColonPassword) {
    EXPECT_EQ(EncodeCredentials(GetParam().name, GetParam().password), GetParam().token);
}

INSTANTIATE_TEST_SUITE_P(Credentials, EncodeCredentialsTest,
                         testing::Values(Base64Case{"Aladdin", "open sesame", "QWxhZGRpbjpvcGVuIHNlc2FtZQ=="},
                                         Base64Case{"a", "b", "YTpi"}, Base64Case{"ab", "c", "YWI6Yw=="},
                                         Base64Case{"ab", "cd", "YWI6Y2Q="}, Base64Case{"", "", "Og=="},
                                         Base64Case{"\xff\xfe", "?>", "//46Pz4="}));

TEST(CredentialStoreTest, SetKeepsFieldsOf49AndClearEmptiesAll) {
    CredentialStore store;
    store.Set(std::string(60, 'n'), "pw");
    EXPECT_EQ(store.Name().size(), 49u);
    EXPECT_EQ(store.Token(), EncodeCredentials(std::string(49, 'n'), "pw"));
    store.Clear();
    EXPECT_EQ(store.Name(), "");
    EXPECT_EQ(store.Password(), "");
    EXPECT_EQ(store.Token(), "");
}

std::string Repeat(const std::string &text, int times) {
    std::string repeated;
    for (int i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

struct CutCase {
    const char *name;
    std::string text;
    std::size_t kept; // bytes of `text` that remain after a cut at 49
};

class CredentialCutTest : public testing::TestWithParam<CutCase> {};

// Name and password are cut at 49 bytes, never inside a character: a half character
// would reach the proxy as an invalid byte in the token.
TEST_P(CredentialCutTest, CutAtACharacterBoundary) {
    const CutCase &c = GetParam();
    CredentialStore store;
    store.Set(c.text, c.text);
    EXPECT_EQ(store.Name(), c.text.substr(0, c.kept));
    EXPECT_EQ(store.Password(), c.text.substr(0, c.kept));
    EXPECT_EQ(store.Token(), EncodeCredentials(c.text.substr(0, c.kept), c.text.substr(0, c.kept)));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CredentialCutTest,
    testing::Values(CutCase{"TwoByteCharacterAcrossTheCut", std::string(48, 'a') + "\xc3\xa9z", 48},
                    CutCase{"TwoByteCharacterEndsAtTheCut", std::string(47, 'a') + "\xc3\xa9z", 49},
                    CutCase{"ThreeByteCharacters", Repeat("\xe2\x82\xac", 17), 48},
                    CutCase{"FourByteCharacterAcrossTheCut", std::string(47, 'a') + "\xf0\x9f\x94\x91", 47},
                    CutCase{"ShortTextStaysWhole", "na\xc3\xafve", 6}),
    [](const testing::TestParamInfo<CutCase> &info) { return std::string(info.param.name); });

// Diagnostic lines keep everything but the user and password of an address.
struct RedactionCase {
    const char *name;
    const char *line;
    const char *logged;
};

class RedactionTest : public testing::TestWithParam<RedactionCase> {};

TEST_P(RedactionTest, HidesUserAndPassword) {
    EXPECT_EQ(WithoutUserInfo(GetParam().line), GetParam().logged);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RedactionTest,
    testing::Values(
        RedactionCase{"url", "using http://alice:s3cret@proxy.lan:3128/ now",
                      "using http://****@proxy.lan:3128/ now"},
        RedactionCase{"url_user_only", "AutoConfigURL names no script: http://alice@wpad/",
                      "AutoConfigURL names no script: http://****@wpad/"},
        RedactionCase{"password_with_at", "proxy socks5://a:p@ss@h:1080", "proxy socks5://****@h:1080"},
        RedactionCase{"bare_user_and_password", "cannot connect to script server bob:pw@10.0.0.1:80",
                      "cannot connect to script server ****@10.0.0.1:80"},
        RedactionCase{"quoted", "answered \"PROXY u:p@h:8080\"", "answered \"PROXY ****@h:8080\""},
        RedactionCase{"mail_address_kept", "lookup: frank@example.org is on h:21",
                      "lookup: frank@example.org is on h:21"},
        RedactionCase{"no_address", "session: no connection to files.invalid:443",
                      "session: no connection to files.invalid:443"},
        RedactionCase{"empty", "", ""}),
    [](const testing::TestParamInfo<RedactionCase> &info) { return std::string(info.param.name); });

} // namespace
