// The host, pattern and name-resolution helpers of proxy scripts, called directly.

#include "pac_test_support.h"
#include "relay/discovery/pac_helpers.h"

#include <gtest/gtest.h>

namespace {

// Calls the helpers that proxy scripts use straight from C++, with no script engine involved. The
// text helpers share one table: each row names a helper, Call dispatches on it, and a single test
// compares the answer with the expected one. The resolving helpers also take a resolver, which a
// fixture supplies. GoogleTest builds that fixture anew for each test, so the recorded lookups
// start out empty every time. The last tests check the conversion between dotted text and 32-bit
// addresses in both directions.
enum class Helper { PlainHost, DomainIs, LocalHostOrDomain, ShExp };

struct TextCase {
    // Becomes the test's name through the lambda that ends the table, so it must be unique there
    // and hold only letters, digits and underscores.
    const char *label;
    Helper helper;
    const char *a;
    // Domain, full host name or pattern, depending on the helper. PlainHost takes one argument
    // only, so its rows put "" here and Call ignores it.
    const char *b;
    bool expected;
};

bool Call(const TextCase &c) {
    switch (c.helper) {
    case Helper::PlainHost:
        return IsPlainHostName(c.a);
    case Helper::DomainIs:
        return DnsDomainIs(c.a, c.b);
    case Helper::LocalHostOrDomain:
        return LocalHostOrDomainIs(c.a, c.b);
    case Helper::ShExp:
        return ShExpMatch(c.a, c.b);
    }
    // Reached only for a value outside the enumerators, since every case returns.
    return false;
}

class TextHelpers : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextHelpers, Answer) {
    EXPECT_EQ(Call(GetParam()), GetParam().expected);
}

// Matching uses first occurrences. In "x.com.y.com" the domain ".com" is first found at index 1,
// while a match at the end would need index 7, so the answer is false. ShExpMatch treats "a*b*c"
// as the prefix "a" and the literal text "b*c": "ab*c" has that text at its end, "abxc" does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextHelpers,
    ::testing::Values(
        TextCase{"plain_www", Helper::PlainHost, "www", "", true},
        TextCase{"plain_with_dot", Helper::PlainHost, "www.example.com", "", false},
        TextCase{"domain_is", Helper::DomainIs, "a.example.com", ".example.com", true},
        TextCase{"domain_is_not", Helper::DomainIs, "a.example.org", ".example.com", false},
        // Only the first occurrence counts, so a repeated domain does not match.
        TextCase{"domain_first_occurrence", Helper::DomainIs, "x.com.y.com", ".com", false},
        TextCase{"domain_longer_than_host", Helper::DomainIs, "com", ".example.com", false},
        TextCase{"local_exact", Helper::LocalHostOrDomain, "www.example.com", "www.example.com", true},
        TextCase{"local_short_host", Helper::LocalHostOrDomain, "www", "www.example.com", true},
        TextCase{"local_other", Helper::LocalHostOrDomain, "home.example.com", "www.example.com", false},
        TextCase{"shexp_suffix", Helper::ShExp, "abc.example.com", "*.example.com", true},
        TextCase{"shexp_inside", Helper::ShExp, "abc", "a*c", true},
        TextCase{"shexp_inside_mismatch", Helper::ShExp, "abd", "a*c", false},
        TextCase{"shexp_no_star_equal", Helper::ShExp, "abc", "abc", true},
        TextCase{"shexp_no_star_differs", Helper::ShExp, "abc", "abd", false},
        TextCase{"shexp_question_mark_is_literal", Helper::ShExp, "abc", "a?c", false},
        TextCase{"shexp_prefix", Helper::ShExp, "www.example.com", "www.*", true},
        TextCase{"shexp_contains", Helper::ShExp, "a.internal.b", "*internal*", true},
        TextCase{"shexp_contains_not", Helper::ShExp, "a.external.b", "*intern*x*", false},
        TextCase{"shexp_star_alone", Helper::ShExp, "anything", "*", true},
        TextCase{"shexp_case_sensitive", Helper::ShExp, "ABC.example.com", "abc*", false},
        // The suffix's first occurrence after the prefix must end the string.
        TextCase{"shexp_suffix_first_occurrence", Helper::ShExp, "a.com.com", "*.com", false},
        TextCase{"shexp_second_star_is_literal", Helper::ShExp, "ab*c", "a*b*c", true},
        TextCase{"shexp_second_star_literal_mismatch", Helper::ShExp, "abxc", "a*b*c", false}),
    [](const auto &info) { return info.param.label; });

TEST(DnsDomainLevels, CountsDots) {
    EXPECT_EQ(DnsDomainLevels("a.b.c"), 2);
    EXPECT_EQ(DnsDomainLevels("www"), 0);
    EXPECT_EQ(DnsDomainLevels(""), 0);
}

class ResolvingHelpers : public ::testing::Test {
protected:
    // The table maps names to addresses, and the second argument is the machine's own name, which
    // is looked up in the same table.
    pactest::TableResolver resolver{{{"intranet.example", "10.1.2.3"}, {"me", "192.168.7.9"}}, "me"};
};

TEST_F(ResolvingHelpers, DottedAddressesAreNotLookedUp) {
    EXPECT_TRUE(IsResolvable(resolver, "10.0.0.1"));
    EXPECT_EQ(DnsResolve(resolver, "10.0.0.1"), "10.0.0.1");
    // The answers alone would not show whether the resolver was asked; a lookup would have left
    // its name in this list.
    EXPECT_TRUE(resolver.lookups.empty());
}

TEST_F(ResolvingHelpers, NamesAreLookedUp) {
    EXPECT_TRUE(IsResolvable(resolver, "intranet.example"));
    EXPECT_FALSE(IsResolvable(resolver, "nowhere.example"));
    EXPECT_EQ(DnsResolve(resolver, "intranet.example"), "10.1.2.3");
    EXPECT_EQ(DnsResolve(resolver, "nowhere.example"), "0.0.0.0");
}

struct NetCase {
    const char *host;
    const char *pattern;
    const char *mask;
    bool expected;
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from ResolvingHelpers.
class IsInNetCases : public ResolvingHelpers, public ::testing::WithParamInterface<NetCase> {};

TEST_P(IsInNetCases, MasksBothSides) {
    EXPECT_EQ(IsInNet(resolver, GetParam().host, GetParam().pattern, GetParam().mask), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, IsInNetCases,
                         ::testing::Values(NetCase{"intranet.example", "10.0.0.0", "255.0.0.0", true},
                                           NetCase{"intranet.example", "10.1.3.0", "255.255.255.0", false},
                                           NetCase{"10.1.2.3", "10.1.2.99", "255.255.255.0", true},
                                           NetCase{"nowhere.example", "0.0.0.0", "0.0.0.0", false},
                                           NetCase{"10.1.2.3", "10.1.2", "255.255.255.0", false},
                                           NetCase{"10.1.2.3", "10.1.2.0", "mask", false}));

TEST_F(ResolvingHelpers, MyIpAddressResolvesTheOwnName) {
    EXPECT_EQ(MyIpAddress(resolver), "192.168.7.9");
}

TEST(MyIpAddress, FallsBackToLoopback) {
    pactest::TableResolver noName;
    EXPECT_EQ(MyIpAddress(noName), "127.0.0.1");
    // Here the machine has a name, but the empty table cannot resolve it; the resolver above has
    // no name at all.
    pactest::TableResolver unresolvable({}, "lonely");
    EXPECT_EQ(MyIpAddress(unresolvable), "127.0.0.1");
}

TEST(DottedAddress, ParsesOnlyFourDecimalParts) {
    // The first part lands in the highest byte, so numeric order follows the order of the dotted
    // parts.
    EXPECT_EQ(ParseDottedIPv4("1.2.3.4"), 0x01020304u);
    EXPECT_EQ(ParseDottedIPv4("255.255.255.255"), 0xffffffffu);
    // These cover a wrong number of parts, a part above 255, a trailing space, letters, an empty
    // part and a part of four digits.
    for (const char *bad :
         {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1.2.3.4 ", "a.b.c.d", "1..2.3", "1234.1.1.1"})
        EXPECT_FALSE(ParseDottedIPv4(bad)) << bad;
    EXPECT_EQ(FormatDottedIPv4(0x0a000001u), "10.0.0.1");
}

} // namespace
