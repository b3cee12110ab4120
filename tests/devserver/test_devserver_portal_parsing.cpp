// The web portal's text handling in-process: percent-decoding, sign-in forms, where a post
// comes from, cookies, language choice and escaping.

#include "http_request.h"
#include "http_text.h"
#include "portal_language.h"
#include "portal_pages.h"
#include "portal_post_source.h"
#include "portal_sign_in_form.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

// Calls the portal's text functions directly, with no server or socket. Most groups pair a case
// struct with a PrintTo overload, a fixture without state and one TEST_P body, so a new case is
// usually one more row in a table. GoogleTest finds PrintTo by argument-dependent lookup, which is
// why each overload stands in the same namespace as its struct. Inputs that do not fit a table,
// such as a refused form or a rendered page, have plain tests of their own.
struct DecodeCase {
    std::string text;
    // Form data writes a space as a plus, elsewhere a plus is literal, so "a+b" stands in the
    // table twice: it gives "a b" with true and "a+b" with false. "%2B" stays a plus even with
    // true, so pluses may not be replaced after the escapes are decoded.
    bool plusIsSpace;
    // nullopt refuses the whole text: "ab%4" gives no partial "ab". Empty text is not a refusal
    // and decodes to an empty string.
    std::optional<std::string> expected;
};

void PrintTo(const DecodeCase &c, std::ostream *out) {
    *out << c.text;
}

class PercentDecoding : public testing::TestWithParam<DecodeCase> {};

TEST_P(PercentDecoding, DecodesOrRefuses) {
    const auto &c = GetParam();
    EXPECT_EQ(PercentDecode(c.text, c.plusIsSpace), c.expected) << c.text;
}

// The "%00" row builds its expected value with a length, because a "\0" literal would convert to
// an empty string and hide a lost null byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, PercentDecoding,
    testing::Values(DecodeCase{"plain", true, "plain"}, DecodeCase{"a%26b%3Dc", true, "a&b=c"},
                    DecodeCase{"%2f%2F", false, "//"}, DecodeCase{"a+b", true, "a b"},
                    DecodeCase{"a+b", false, "a+b"}, DecodeCase{"%2B", true, "+"},
                    DecodeCase{"%C3%A5", true, "\xC3\xA5"}, DecodeCase{"%00", false, std::string(1, '\0')},
                    DecodeCase{"%", true, std::nullopt}, DecodeCase{"ab%4", true, std::nullopt},
                    DecodeCase{"%zz", true, std::nullopt}, DecodeCase{"%4g", true, std::nullopt},
                    DecodeCase{"", true, ""}));

struct FormCase {
    const char *name;
    std::string body;
    std::optional<std::string> userName;
    // Passwords to try, compared in order. "a%26b%3Dc" gives the decoded "a&b=c" first and then
    // the text as typed; "secret" reads the same both ways and is listed once.
    std::vector<std::string> passwords;
};

void PrintTo(const FormCase &c, std::ostream *out) {
    *out << c.name;
}

class SignInForms : public testing::TestWithParam<FormCase> {};

TEST_P(SignInForms, GiveTheNameAndThePasswordsToTry) {
    const auto &c = GetParam();
    const auto form = ParseSignInForm(c.body);
    // ASSERT, because the lines below dereference the form and must not run after a refusal.
    ASSERT_TRUE(form) << c.name;
    EXPECT_EQ(form->module, "m") << c.name;
    EXPECT_EQ(form->userName, c.userName) << c.name;
    EXPECT_EQ(form->passwords, c.passwords) << c.name;
}

// With the password last, the typed reading runs to the end of the body: "password=a&b=c" gives
// "a" and then "a&b=c". With the password first, just the decoded "p+" is expected, since other
// fields follow it. "50%+x" cannot be decoded, so the typed text alone remains. A missing field
// gives an empty list, an empty field one empty password.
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

// "50%+x" is accepted as a password because its typed text can still be tried; "m%zz" in a field
// before it fails the whole form.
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

TEST_P(PostSources, AreTheOwnOriginOrForeign) {
    const auto &c = GetParam();
    HttpRequest request;
    request.localAddress = c.localAddress;
    // Must match the 4480 in the rows: it is what makes port 4481, and an origin with no port,
    // foreign.
    request.localPort = 4480;
    // A null pointer leaves the header out, which differs from sending it empty: the "empty
    // origin" row sets "" and is foreign.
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

TEST(PostSources, DefaultPortCountsWhenThePortalIsOnIt) {
    HttpRequest request;
    request.localAddress = "127.0.0.1";
    request.localPort = 80;
    request.headers = {{"host", "127.0.0.1"}, {"origin", "http://127.0.0.1"}};
    EXPECT_FALSE(IsForeignPost(request));
    // Port 80 is the default for http, so this is the same origin as before, although Host still
    // names no port.
    request.headers["origin"] = "http://127.0.0.1:80";
    EXPECT_FALSE(IsForeignPost(request));
}

struct CookieCase {
    std::string header;
    // Empty when there is no such cookie, and also for a bare "sid" without a value. The name must
    // match whole, so "xsid=abc" gives nothing, while blanks around name and value are dropped.
    std::string expected;
};

void PrintTo(const CookieCase &c, std::ostream *out) {
    *out << c.header;
}

class Cookies : public testing::TestWithParam<CookieCase> {};

TEST_P(Cookies, FindTheNamedValue) {
    EXPECT_EQ(CookieValue(GetParam().header, "sid"), GetParam().expected) << GetParam().header;
}

INSTANTIATE_TEST_SUITE_P(Cases, Cookies,
                         testing::Values(CookieCase{"sid=abc", "abc"}, CookieCase{"a=1; sid=abc; b=2", "abc"},
                                         CookieCase{"a=1;sid = abc ", "abc"}, CookieCase{"xsid=abc", ""},
                                         CookieCase{"", ""}, CookieCase{"sid", ""}));

struct LanguageCase {
    // Language named by the address, empty for none. "en" here wins over "sv" in the header, but
    // "de" matches no portal language and leaves the choice to the header.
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

// Weight decides, not position: in "en;q=0.4, sv;q=0.9" Swedish wins. An entry with q=0 is ruled
// out, and one with an unreadable weight loses even to q=0.1. English is the fallback.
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

TEST(Pages, EscapeNamesInTheStorageList) {
    const std::string page = StoragePage(PortalLanguage::English, "alice", "a<b>",
                                         {{"x\"&'<y>.txt", false, 3, "2026-01-01 00:00"}});
    EXPECT_NE(page.find("x&quot;&amp;&#39;&lt;y&gt;.txt"), std::string::npos);
    // Searches the whole page, so a single unescaped spot fails the test even when the name is
    // escaped elsewhere.
    EXPECT_EQ(page.find("<y>"), std::string::npos);
    EXPECT_EQ(page.find("a<b>"), std::string::npos);
    // Links need percent-encoding instead of entities: "<" becomes %3C and "&" becomes %26, while
    // the slash between folder and file stays.
    EXPECT_NE(page.find("/storage/a%3Cb%3E/x%22%26%27%3Cy%3E.txt"), std::string::npos) << "links are encoded";
}

} // namespace
