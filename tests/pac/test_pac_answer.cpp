// Reading the proxies out of a proxy script's answer.

#include "relay/discovery/pac_answer.h"

#include <gtest/gtest.h>

namespace {

// Feeds answer texts to ParsePacAnswer and compares the two lists it fills, one for PROXY and one
// for SOCKS entries. Each row of the table becomes a named test, and two separate tests probe the
// limits on host length and entry count.
struct AnswerCase {
    const char *label;
    const char *answer;
    std::vector<PacProxyEntry> proxies;
    std::vector<PacProxyEntry> socks;
};

class AnswerParser : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerParser, CollectsEntries) {
    const PacAnswer parsed = ParsePacAnswer(GetParam().answer);
    EXPECT_EQ(parsed.proxies, GetParam().proxies);
    EXPECT_EQ(parsed.socks, GetParam().socks);
    // One filled list is enough to name a proxy; DIRECT alone leaves both empty and gives false.
    EXPECT_EQ(parsed.NamesProxy(), !GetParam().proxies.empty() || !GetParam().socks.empty());
}

// An unusable entry is dropped without ending the parse: of p:, q:0, r:99999 and s:82 only the
// last survives. SOCKS4 and SOCKS5 share one list. Labels become test names, so they may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Answers, AnswerParser,
    ::testing::Values(
        AnswerCase{
            "two_proxies", "PROXY cache1:3128; PROXY cache2:3128", {{"cache1", 3128}, {"cache2", 3128}}, {}},
        AnswerCase{"socks_only", "SOCKS sx:1080", {}, {{"sx", 1080}}},
        AnswerCase{"mixed_with_direct", "PROXY p:8080; SOCKS s:1080; DIRECT", {{"p", 8080}}, {{"s", 1080}}},
        AnswerCase{"direct_alone", "DIRECT", {}, {}}, AnswerCase{"empty", "", {}, {}},
        AnswerCase{"white_space_after_keyword", "PROXY \t 10.0.0.1:80", {{"10.0.0.1", 80}}, {}},
        AnswerCase{"port_read_like_atoi", "PROXY p:3128abc", {{"p", 3128}}, {}},
        AnswerCase{"socks_with_version", "SOCKS5 s5:1080; SOCKS4 s4:1081", {}, {{"s5", 1080}, {"s4", 1081}}},
        AnswerCase{"entry_without_colon_is_skipped", "PROXY nocolon; PROXY p:81", {{"p", 81}}, {}},
        AnswerCase{
            "missing_port_is_skipped", "PROXY p:; PROXY q:0; PROXY r:99999; PROXY s:82", {{"s", 82}}, {}},
        AnswerCase{"empty_host_is_skipped", "PROXY :80", {}, {}},
        AnswerCase{"keyword_at_the_end", "PROXY", {}, {}},
        AnswerCase{"lower_case_is_no_keyword", "proxy p:80", {}, {}},
        AnswerCase{"undefined_answer", "undefined", {}, {}}),
    [](const auto &info) { return info.param.label; });

TEST(AnswerParserLimits, HostsUpTo99Characters) {
    const std::string longest(kPacMaxEntryHostLength, 'h');
    EXPECT_EQ(ParsePacAnswer("PROXY " + longest + ":80").proxies,
              (std::vector<PacProxyEntry>{{longest, 80}}));
    // One character more drops the whole entry; the host is not shortened to fit.
    EXPECT_FALSE(ParsePacAnswer("PROXY " + longest + "h:80").NamesProxy());
}

TEST(AnswerParserLimits, KeepsAtMostTwentyEntriesOfEachKind) {
    std::string answer;
    for (int i = 0; i < 30; ++i)
        answer += "PROXY p" + std::to_string(i) + ":" + std::to_string(1000 + i) + "; SOCKS s:1080; ";
    const PacAnswer parsed = ParsePacAnswer(answer);
    ASSERT_EQ(parsed.proxies.size(), kPacMaxEntries);
    // Of thirty entries the first twenty stay, p0 to p19, and the last has port 1000 + 19 = 1019.
    EXPECT_EQ(parsed.proxies.back(), (PacProxyEntry{"p19", 1019}));
    // The same SOCKS entry repeated thirty times still fills its list, so duplicates are not
    // merged.
    EXPECT_EQ(parsed.socks.size(), kPacMaxEntries);
}

} // namespace
