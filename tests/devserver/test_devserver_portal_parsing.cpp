// The web portal's text handling in-process: request heads, bounded reads from a socket,
// percent-decoding, sign-in forms, where a post comes from, cookies, language choice and
// escaping.

#include "http_request.h"
#include "portal_language.h"
#include "portal_pages.h"
#include "portal_post_source.h"
#include "portal_sign_in_form.h"

#include <gtest/gtest.h>
#include <ostream>
#include <sys/socket.h>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Each kind of input the portal reads is fed to its function and the answer compared with a fixed
// one. Most areas work from a table: a case struct holds input and expected result, a TEST_P body
// makes the call, and INSTANTIATE_TEST_SUITE_P supplies the rows. Single TESTs cover what a row
// has no room for, such as the fields of a parsed request. The request-reading cases go through a
// real socket pair; the others pass strings or a filled-in HttpRequest. Cases share no state, so
// they can run in any order.
struct DecodeCase {
    std::string text;
    bool plusIsSpace;
    // No value means the text is refused, which is different from an empty result: "" decodes to
    // "" and is accepted.
    std::optional<std::string> expected;
};

// GoogleTest finds PrintTo through the argument's type and uses it to show the parameter; without
// it a failing case would be shown as raw bytes.
void PrintTo(const DecodeCase &c, std::ostream *out) {
    *out << c.text;
}

class PercentDecoding : public testing::TestWithParam<DecodeCase> {};

// The whole optional is compared, so one bad escape must refuse the entire text: "ab%4" gives no
// value, not "ab".
TEST_P(PercentDecoding, DecodesOrRefuses) {
    const auto &c = GetParam();
    EXPECT_EQ(PercentDecode(c.text, c.plusIsSpace), c.expected) << c.text;
}

// The pair of "a+b" rows differs in the flag alone. "%2B" stays a plus even when plus means space,
// so a decoded character must not be translated a second time. The "%00" row builds its expected
// string by length, because the literal "\0" would convert to an empty string.
INSTANTIATE_TEST_SUITE_P(
    Cases, PercentDecoding,
    testing::Values(DecodeCase{"plain", true, "plain"}, DecodeCase{"a%26b%3Dc", true, "a&b=c"},
                    DecodeCase{"%2f%2F", false, "//"}, DecodeCase{"a+b", true, "a b"},
                    DecodeCase{"a+b", false, "a+b"}, DecodeCase{"%2B", true, "+"},
                    DecodeCase{"%C3%A5", true, "\xC3\xA5"}, DecodeCase{"%00", false, std::string(1, '\0')},
                    DecodeCase{"%", true, std::nullopt}, DecodeCase{"ab%4", true, std::nullopt},
                    DecodeCase{"%zz", true, std::nullopt}, DecodeCase{"%4g", true, std::nullopt},
                    DecodeCase{"", true, ""}));

struct HeadCase {
    const char *name;
    std::string head;
    // Tells whether the parser must accept the head; what it stored is checked in a test of its
    // own further down.
    bool wellFormed;
};

void PrintTo(const HeadCase &c, std::ostream *out) {
    *out << c.name;
}

class RequestHeads : public testing::TestWithParam<HeadCase> {};

TEST_P(RequestHeads, AreAcceptedOnlyWhenWellFormed) {
    const auto &c = GetParam();
    HttpRequest request;
    // 48 is the number of headers allowed; the "too many headers" row is built around this value,
    // so the two have to change together.
    EXPECT_EQ(ParseHttpHead(c.head, 48, request), c.wellFormed) << c.name;
}

// The heads are given without the blank line that ends them on the wire. Rows that are refused
// mostly break one rule each, so a failure points to that rule.
INSTANTIATE_TEST_SUITE_P(
    Cases, RequestHeads,
    testing::Values(HeadCase{"simple", "GET / HTTP/1.1\r\nHost: x", true},
                    HeadCase{"bare line feeds", "GET /a?b HTTP/1.0\nHost: x", true},
                    HeadCase{"no version", "GET /", false},
                    HeadCase{"other version", "GET / HTTP/2.0", false},
                    HeadCase{"not a path", "GET http://x/ HTTP/1.1", false},
                    HeadCase{"blank in target", "GET /a b HTTP/1.1", false},
                    HeadCase{"control in target", "GET /a\x01 HTTP/1.1", false},
                    HeadCase{"method with separator", "GE:T / HTTP/1.1", false},
                    HeadCase{"header without colon", "GET / HTTP/1.1\r\nHost x", false},
                    HeadCase{"blank in header name", "GET / HTTP/1.1\r\nHo st: x", false},
                    HeadCase{"folded header", "GET / HTTP/1.1\r\n continued", false},
                    HeadCase{"two lengths", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2",
                             false},
                    HeadCase{"too many headers",
                             [] {
                                 // The lambda is called on the spot and yields a request line with
                                 // the headers X-0 to X-48. That is 49, one above the limit of 48,
                                 // and each of them is well formed, so the count alone is the
                                 // reason to refuse.
                                 std::string head = "GET / HTTP/1.1";
                                 for (int i = 0; i < 49; ++i)
                                     head += "\r\nX-" + std::to_string(i) + ": v";
                                 return head;
                             }(),
                             false}));

TEST(RequestHeads, SplitsTheTargetAndFoldsHeaderNames) {
    HttpRequest request;
    // ASSERT stops the test here if parsing fails, since the fields compared below mean something
    // only after success.
    ASSERT_TRUE(ParseHttpHead(
        "POST /help/en/online?x=1 HTTP/1.1\r\nACCEPT-Language:  sv \r\nX-A: 1\r\nx-a: 2", 48, request));
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/help/en/online");
    EXPECT_EQ(request.query, "x=1");
    // The header was sent as "ACCEPT-Language" with blanks around its value; it is found by its
    // lower-case name and the blanks are gone.
    EXPECT_EQ(request.Header("accept-language"), "sv");
    // X-A and x-a are one header sent twice, so their values are joined in order of arrival.
    // Content-Length is the exception: the "two lengths" row above is refused instead.
    EXPECT_EQ(request.Header("x-a"), "1, 2");
}

// Bounded reads: a request written into one end of a socket pair, read from the other.
struct ReadCase {
    const char *name;
    std::string bytes;
    // True ends the sending side after the bytes, so the reader meets the end of the stream. False
    // keeps it open, and the reader must then decide from the bytes it has or run into its time
    // limit.
    bool closeAfter;
    HttpReadStatus expected;
};

void PrintTo(const ReadCase &c, std::ostream *out) {
    *out << c.name;
}

class BoundedReads : public testing::TestWithParam<ReadCase> {};

// A second thread writes while this one reads, as a client and the portal would. The status alone
// is compared, and each row gets a fresh socket pair.
TEST_P(BoundedReads, EndWithTheRightStatus) {
    const auto &c = GetParam();
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    NetSocket reader(pair[0]);
    NetSocket writer(pair[1]);
    // The thread uses writer and c by reference, so it has to be finished before this function
    // returns.
    std::thread send([&] {
        writer.SendAll(c.bytes);
        if (c.closeAfter)
            writer.ShutdownWrite();
    });
    // The limits are small so that short rows can pass them: a path of 400 letters against 256
    // bytes of head, five headers against 4, a length of 65 against 64.
    HttpLimits limits;
    limits.maxHead = 256;
    limits.maxHeaders = 4;
    limits.maxBody = 64;
    // This bounds the rows that go silent with the connection open. In "body shorter than its
    // length" 9 bytes are announced and 2 arrive, so the read ends after about 300 ms with
    // TimedOut.
    limits.timeLimit = 300ms;
    HttpRequest request;
    // EXPECT rather than ASSERT, because an early return would skip the join below, and destroying
    // a thread that was not joined ends the whole program.
    EXPECT_EQ(ReadHttpRequest(reader, limits, request), c.expected) << c.name;
    send.join();
}

// An end of stream before the first byte is Closed, but in the middle of a head it is Malformed.
// The "large body" row sends no body and keeps the connection open, so TooLarge has to come from
// the announced length without waiting. The "huge length" number does not fit in 64 bits and must
// still count as too large, not as unreadable.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoundedReads,
    testing::Values(
        ReadCase{"whole request", "GET / HTTP/1.1\r\nHost: a\r\n\r\n", false, HttpReadStatus::Ok},
        ReadCase{"form with its body", "POST / HTTP/1.1\r\nContent-Length: 3\r\n\r\na=b", false,
                 HttpReadStatus::Ok},
        ReadCase{"nothing sent", "", true, HttpReadStatus::Closed},
        ReadCase{"cut-off head", "GET / HTTP/1.1\r\nHo", true, HttpReadStatus::Malformed},
        ReadCase{"silent after part of the head", "GET / HTTP/1.1\r\n", false, HttpReadStatus::TimedOut},
        ReadCase{"body shorter than its length", "POST / HTTP/1.1\r\nContent-Length: 9\r\n\r\nab", false,
                 HttpReadStatus::TimedOut},
        ReadCase{"long head", "GET /" + std::string(400, 'a') + " HTTP/1.1\r\n\r\n", false,
                 HttpReadStatus::TooLarge},
        ReadCase{"many headers", "GET / HTTP/1.1\r\nA: 1\r\nB: 1\r\nC: 1\r\nD: 1\r\nE: 1\r\n\r\n", false,
                 HttpReadStatus::TooLarge},
        ReadCase{"large body", "POST / HTTP/1.1\r\nContent-Length: 65\r\n\r\n", false,
                 HttpReadStatus::TooLarge},
        ReadCase{"huge length", "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", false,
                 HttpReadStatus::TooLarge},
        ReadCase{"length not a number", "POST / HTTP/1.1\r\nContent-Length: 1x\r\n\r\n", false,
                 HttpReadStatus::Malformed},
        ReadCase{"chunked body", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", false,
                 HttpReadStatus::Malformed}));

TEST(BoundedReads, KeepOnlyTheAnnouncedBody) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    NetSocket reader(pair[0]);
    NetSocket writer(pair[1]);
    // Both requests go out in one call, so the reader may receive them together. The few bytes fit
    // in the socket's buffer, which is why no second thread is needed. Content-Length 3 covers
    // "a=b", and the GET that follows must not end up in the body.
    writer.SendAll("POST /x HTTP/1.1\r\nContent-Length: 3\r\n\r\na=bGET / HTTP/1.1\r\n\r\n");
    HttpRequest request;
    ASSERT_EQ(ReadHttpRequest(reader, HttpLimits{}, request), HttpReadStatus::Ok);
    EXPECT_EQ(request.body, "a=b");
}

struct FormCase {
    const char *name;
    std::string body;
    std::optional<std::string> userName;
    // The passwords to try, in order. An empty list means there was no password field; a list with
    // one empty string means the field was there but empty.
    std::vector<std::string> passwords;
};

void PrintTo(const FormCase &c, std::ostream *out) {
    *out << c.name;
}

class SignInForms : public testing::TestWithParam<FormCase> {};

// Each body carries module=m, so the module can be checked with a fixed value, also when the
// password comes first.
TEST_P(SignInForms, GiveTheNameAndThePasswordsToTry) {
    const auto &c = GetParam();
    const auto form = ParseSignInForm(c.body);
    ASSERT_TRUE(form) << c.name;
    EXPECT_EQ(form->module, "m") << c.name;
    EXPECT_EQ(form->userName, c.userName) << c.name;
    EXPECT_EQ(form->passwords, c.passwords) << c.name;
}

// A password at the end of the body is read in two ways: as an encoded field, and as the raw rest
// of the body for clients that do not encode. "a%26b%3Dc" gives "a&b=c" and then itself; "a&b=c"
// gives "a" and then the whole. Equal readings are listed once, as with "secret", and "50%+x"
// cannot be decoded, so the raw text alone remains. With other fields after it, "p%2B" gives just
// "p+".
INSTANTIATE_TEST_SUITE_P(
    Cases, SignInForms,
    testing::Values(
        FormCase{"encoded", "module=m&username=al%69ce&password=a%26b%3Dc", "alice", {"a&b=c", "a%26b%3Dc"}},
        FormCase{"plain password", "module=m&username=alice&password=secret", "alice", {"secret"}},
        FormCase{"as typed with & and =", "module=m&username=alice&password=a&b=c", "alice", {"a", "a&b=c"}},
        FormCase{
            "as typed with a broken escape", "module=m&username=alice&password=50%+x", "alice", {"50%+x"}},
        FormCase{"password first", "password=p%2B&module=m&username=bob", "bob", {"p+"}},
        FormCase{"no password", "module=m&username=bob", "bob", {}},
        FormCase{"empty password", "module=m&username=bob&password=", "bob", {""}}));

// Falling back to the raw text is for the password alone; a bad escape in an earlier field such as
// module makes the whole form fail.
TEST(SignInForms, ABrokenEscapeBeforeThePasswordIsRefused) {
    EXPECT_FALSE(ParseSignInForm("module=m%zz&username=a&password=b"));
}

// Which posts the portal takes as its own, for the address the connection arrived at.
struct SourceCase {
    const char *name;
    const char *localAddress;
    const char *host;   // nullptr: no Host header
    const char *origin; // nullptr: no Origin header
    bool foreign;
};

void PrintTo(const SourceCase &c, std::ostream *out) {
    *out << c.name;
}

class PostSources : public testing::TestWithParam<SourceCase> {};

// The headers are put straight into the map, past the parser that folds names, so their keys must
// be written in lower case here.
TEST_P(PostSources, AreTheOwnOriginOrForeign) {
    const auto &c = GetParam();
    HttpRequest request;
    request.localAddress = c.localAddress;
    request.localPort = 4480;
    // A null pointer leaves the header out altogether, which is not the same as an empty one: the
    // "empty origin" row is foreign.
    if (c.host)
        request.headers["host"] = c.host;
    if (c.origin)
        request.headers["origin"] = c.origin;
    EXPECT_EQ(IsForeignPost(request), c.foreign) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PostSources,
    testing::Values(
        SourceCase{"same address", "127.0.0.1", "127.0.0.1:4480", "http://127.0.0.1:4480", false},
        SourceCase{"loopback by name", "127.0.0.1", "LocalHost:4480", "http://localhost:4480", false},
        SourceCase{"no Host header", "127.0.0.1", nullptr, "http://127.0.0.1:4480", false},
        SourceCase{"network address", "192.168.1.5", "192.168.1.5:4480", "http://192.168.1.5:4480", false},
        SourceCase{"loopback name on a network address", "192.168.1.5", "localhost:4480",
                   "http://localhost:4480", true},
        SourceCase{"a name that merely leads here", "127.0.0.1", "pages.example:4480",
                   "http://pages.example:4480", true},
        SourceCase{"other port", "127.0.0.1", "127.0.0.1:4480", "http://127.0.0.1:4481", true},
        SourceCase{"default port is not the portal's", "127.0.0.1", "127.0.0.1", "http://127.0.0.1", true},
        SourceCase{"secure scheme", "127.0.0.1", "127.0.0.1:4480", "https://127.0.0.1:4480", true},
        SourceCase{"origin differs from Host", "127.0.0.1", "127.0.0.1:4480", "http://localhost:4480", true},
        SourceCase{"origin with a path", "127.0.0.1", "127.0.0.1:4480", "http://127.0.0.1:4480/", true},
        SourceCase{"origin with user", "127.0.0.1", "127.0.0.1:4480", "http://u@127.0.0.1:4480", true},
        SourceCase{"empty origin", "127.0.0.1", "127.0.0.1:4480", "", true}));

// Port 80 is what http means when no port is written. The origin is therefore accepted both
// without a port and with ":80", while Host stays without one.
TEST(PostSources, DefaultPortCountsWhenThePortalIsOnIt) {
    HttpRequest request;
    request.localAddress = "127.0.0.1";
    request.localPort = 80;
    request.headers = {{"host", "127.0.0.1"}, {"origin", "http://127.0.0.1"}};
    EXPECT_FALSE(IsForeignPost(request));
    request.headers["origin"] = "http://127.0.0.1:80";
    EXPECT_FALSE(IsForeignPost(request));
}

struct CookieCase {
    std::string header;
    // Empty when no cookie of that name has a value in the header.
    std::string expected;
};

void PrintTo(const CookieCase &c, std::ostream *out) {
    *out << c.header;
}

class Cookies : public testing::TestWithParam<CookieCase> {};

TEST_P(Cookies, FindTheNamedValue) {
    EXPECT_EQ(CookieValue(GetParam().header, "sid"), GetParam().expected) << GetParam().header;
}

// Blanks around the name and the value are dropped, as in "sid = abc ". The name has to match as a
// whole, so "xsid" is not taken for "sid", and a bare "sid" without an equals sign gives nothing.
INSTANTIATE_TEST_SUITE_P(Cases, Cookies,
                         testing::Values(CookieCase{"sid=abc", "abc"}, CookieCase{"a=1; sid=abc; b=2", "abc"},
                                         CookieCase{"a=1;sid = abc ", "abc"}, CookieCase{"xsid=abc", ""},
                                         CookieCase{"", ""}, CookieCase{"sid", ""}));

struct LanguageCase {
    // The language code taken from the address, or empty when the address names none.
    const char *address;
    const char *acceptLanguage;
    PortalLanguage expected;
};

void PrintTo(const LanguageCase &c, std::ostream *out) {
    *out << c.acceptLanguage;
}

class Languages : public testing::TestWithParam<LanguageCase> {};

TEST_P(Languages, AreChosenFromTheAddressThenTheHeader) {
    const auto &c = GetParam();
    EXPECT_EQ(ChooseLanguage(c.address, c.acceptLanguage), c.expected)
        << c.address << " / " << c.acceptLanguage;
}

INSTANTIATE_TEST_SUITE_P(Cases, Languages,
                         testing::Values(LanguageCase{"", "", PortalLanguage::English},
                                         LanguageCase{"", "sv", PortalLanguage::Swedish},
                                         LanguageCase{"", "SV-se", PortalLanguage::Swedish},
                                         LanguageCase{"", "de, sv;q=0.8, en;q=0.5", PortalLanguage::Swedish},
                                         LanguageCase{"", "en;q=0.4, sv;q=0.9", PortalLanguage::Swedish},
                                         LanguageCase{"", "sv;q=0, en", PortalLanguage::English},
                                         LanguageCase{"", "sv;q=abc, en;q=0.1", PortalLanguage::English},
                                         LanguageCase{"", "fr, de", PortalLanguage::English},
                                         LanguageCase{"sv", "en", PortalLanguage::Swedish},
                                         LanguageCase{"en", "sv", PortalLanguage::English},
                                         LanguageCase{"de", "sv", PortalLanguage::Swedish}));

// The same names appear in two contexts with different rules: HTML escaping where they are shown,
// percent-encoding where they are part of a link.
TEST(Pages, EscapeNamesInTheStorageList) {
    const std::string page = StoragePage(PortalLanguage::English, "alice", "a<b>",
                                         {{"x\"&'<y>.txt", false, 3, "2026-01-01 00:00"}});
    EXPECT_NE(page.find("x&quot;&amp;&#39;&lt;y&gt;.txt"), std::string::npos);
    // A raw "<y>" or "a<b>" anywhere in the page would be read as markup, so the search covers the
    // whole page and not just the list.
    EXPECT_EQ(page.find("<y>"), std::string::npos);
    EXPECT_EQ(page.find("a<b>"), std::string::npos);
    EXPECT_NE(page.find("/storage/a%3Cb%3E/x%22%26%27%3Cy%3E.txt"), std::string::npos) << "links are encoded";
}

} // namespace
