// The server's small pure pieces: search patterns, the results file, listing lines, the
// metadata file, password hashes, first bytes and the command line.

#include "account_metadata.h"
#include "connection_dispatch.h"
#include "listing_format.h"
#include "name_pattern.h"
#include "password_hash.h"
#include "search_results.h"
#include "server_options.h"
#include "stream_link.h"

#include <gtest/gtest.h>

namespace {

struct PatternCase {
    const char *pattern;
    const char *name;
    bool matches;
};

class NamePattern : public testing::TestWithParam<PatternCase> {};

TEST_P(NamePattern, Matches) {
    EXPECT_EQ(MatchesNamePattern(GetParam().pattern, GetParam().name), GetParam().matches)
        << GetParam().pattern << " / " << GetParam().name;
}

// Case is ignored throughout. A pattern with wildcards must cover the whole name, so "*.mp3"
// refuses "song.mp3x", and "?" stands for exactly one character, so "s?ng" refuses "sng". Without
// wildcards a match anywhere in the name is enough: "holi" is found in "My Holiday". The last row
// guards the running time: with no "b" in the name, a matcher that retries every split between the
// stars would take practically forever.
INSTANTIATE_TEST_SUITE_P(
    Cases, NamePattern,
    testing::Values(PatternCase{"*.mp3", "Song.MP3", true}, PatternCase{"*.mp3", "song.mp3x", false},
                    PatternCase{"s?ng*", "SONG.txt", true}, PatternCase{"s?ng", "sng", false},
                    PatternCase{"holi", "My Holiday", true}, PatternCase{"holi", "Hols", false},
                    PatternCase{"*", "", true}, PatternCase{"a*b*c", "aXXbYYc", true},
                    PatternCase{"a*b*c", "aXXbYY", false},
                    PatternCase{"*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false}));

TEST(SearchResultsFile, HasTheSectionsAndKeysTheClientReads) {
    // The time 1073294100 is 09:15:00 UTC on 5 January 2004, and the day is padded with a blank to
    // two places. The second entry is a folder, which turns its type into 1.
    const std::string text =
        FormatSearchResults({{"a.mp3", "./Music", 12, 1073294100, false}, {"Music", "./Music", 0, 0, true}});
    // Searching backwards from position 0 can only match at the very start, so the general section
    // has to come first.
    EXPECT_EQ(text.rfind("[general]\r\ncount=2\r\n", 0), 0u);
    EXPECT_NE(
        text.find(
            "[0]\r\ntype=0\r\nfilename=a.mp3\r\npath=./Music\r\nsize=12\r\ndate=Mon Jan  5 09:15:00 2004\r\n"
            "isDirectory=0\r\n"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("[1]\r\ntype=1\r\nfilename=Music\r\n"), std::string::npos);
    EXPECT_EQ(FormatSearchResults({}), "[general]\r\ncount=0\r\n");
}

TEST(ListingLine, UsesTimeForRecentAndYearForOldDates) {
    const std::time_t now = 1700000000; // 14 Nov 2023 22:13 UTC
    EXPECT_EQ(FormatListingLine(false, 5, now - 3600, now, "u", "g", "a b.txt"),
              "-rw-r--r-- 1 u g 5 Nov 14 21:13 a b.txt\r\n");
    // 400 days before 14 November 2023 is 10 October 2022. The year is padded to the width of
    // "21:13", which gives the two blanks before it.
    EXPECT_EQ(FormatListingLine(true, 4096, now - 400 * 86400, now, "u", "g", "Old"),
              "drwxr-xr-x 1 u g 4096 Oct 10  2022 Old\r\n");
    // A date three days ahead also shows its year, although it is close to now: a clock time alone
    // would read as a moment in the past.
    EXPECT_EQ(FormatListingLine(false, 1, now + 86400 * 3, now, "u", "g", "future"),
              "-rw-r--r-- 1 u g 1 Nov 17  2023 future\r\n");
}

TEST(Metadata, RoundTripsAnyTextAndFollowsMovedTrees) {
    AccountMetadata metadata;
    // These values hold the characters an ini-like file uses for itself, and the group below even
    // a line break, so they survive only if written escaped. "p%20q" must come back with its
    // percent sign, not as "p q".
    metadata.sharePassword = "a=b;c#d [x]";
    metadata.newMail = true;
    metadata.folders["Work/Team = A"].company = true;
    metadata.folders["Work/Team = A"].group = "staff\nline";
    metadata.folders["Work/Team = A/Sub"].password = "p%20q";
    metadata.folders["Other"].isProtected = true;
    const AccountMetadata back = AccountMetadata::Parse(metadata.Serialize());
    EXPECT_EQ(back.sharePassword, metadata.sharePassword);
    EXPECT_TRUE(back.newMail);
    EXPECT_EQ(back.folders.at("Work/Team = A").group, "staff\nline");
    EXPECT_EQ(back.folders.at("Work/Team = A/Sub").password, "p%20q");

    // Moving renames the entry and everything under it, so "Work/Team = A/Sub" becomes
    // "Moved/Sub".
    metadata.MoveTree("Work/Team = A", "Moved");
    EXPECT_TRUE(metadata.folders.count("Moved"));
    EXPECT_TRUE(metadata.folders.count("Moved/Sub"));
    EXPECT_FALSE(metadata.folders.count("Work/Team = A"));
    metadata.RemoveTree("Moved");
    // Of the three folder entries, "Moved" and "Moved/Sub" are gone and "Other" remains.
    EXPECT_EQ(metadata.folders.size(), 1u);
    metadata.MoveTree("Oth", "X"); // a prefix that is not a whole folder name moves nothing
    EXPECT_TRUE(metadata.folders.count("Other"));
}

TEST(PasswordHash, VerifiesOnlyTheRightPasswordAndIsSalted) {
    const std::string hash = HashPassword("s3cret");
    EXPECT_TRUE(VerifyPassword("s3cret", hash));
    EXPECT_FALSE(VerifyPassword("s3cret!", hash));
    // Two hashes of one password differ by their salt, so a password can be checked only through
    // VerifyPassword, never by hashing it again and comparing the texts.
    EXPECT_NE(HashPassword("s3cret"), hash);
    // Damaged stored values must give a plain false and not throw: nothing at all, the bare
    // password, a count that is no number, a field that is not hex and an unknown scheme.
    for (const char *bad : {"", "s3cret", "pbkdf2-sha256$x$00$00", "pbkdf2-sha256$1000$zz$00", "md5$1$00$00"})
        EXPECT_FALSE(VerifyPassword("s3cret", bad)) << bad;
}

TEST(FirstBytes, ClassifiesLookupsAndOpeningBlocks) {
    EXPECT_EQ(ClassifyLookupLine("USRNM demo\r\n").kind, FirstBytes::Kind::Lookup);
    EXPECT_EQ(ClassifyLookupLine("USRNM demo\r\n").name, "demo");
    EXPECT_EQ(ClassifyLookupLine("USRNM \r\n").kind, FirstBytes::Kind::Unknown);
    EXPECT_EQ(ClassifyLookupLine("USRNM a b\r\n").kind, FirstBytes::Kind::Unknown);
    // Pads the text with zero bytes to the full 128 of an opening block. The text must not be
    // longer than that, or the unsigned subtraction wraps round to a huge length.
    auto block = [](const std::string &text) { return text + std::string(128 - text.size(), '\0'); };
    EXPECT_EQ(ClassifyOpeningBlock(block("4.4")).kind, FirstBytes::Kind::Control);
    EXPECT_EQ(ClassifyOpeningBlock(block("STREAM")).kind, FirstBytes::Kind::Stream);
    EXPECT_EQ(ClassifyOpeningBlock(block("DC USER demo")).name, "demo");
    EXPECT_EQ(ClassifyOpeningBlock(block("DC USER ")).kind,
              FirstBytes::Kind::Data); // relay without a USER line
    EXPECT_EQ(ClassifyOpeningBlock(block("4.4x")).kind, FirstBytes::Kind::Unknown);
    // The length is given because a string built from the literal alone would stop at the first
    // zero byte and hold 4 bytes instead of 10. The refused blocks are one without digits, a port
    // above 65535, one with a letter and one with a sign.
    EXPECT_EQ(ParsePortBlock(std::string("5001\0\0\0\0\0\0", 10)), 5001);
    for (const std::string &bad :
         {std::string(10, '\0'), std::string("70000\0\0\0\0\0", 10), std::string("12a\0\0\0\0\0\0\0", 10),
          std::string("-1\0\0\0\0\0\0\0\0", 10)})
        EXPECT_FALSE(ParsePortBlock(bad));
}

TEST(StreamRequest, TakesTheEightCharacterToken) {
    EXPECT_EQ(ParseStreamRequest("GET /Ab3dE9xy HTTP/1.0\r\n\r\n"), "Ab3dE9xy");
    EXPECT_EQ(ParseStreamRequest("GET /Ab3dE9xy HTTP/1.1\r\nHost: x\r\n\r\n"), "Ab3dE9xy");
    // The token needs exactly eight characters and no slash: "Ab3dE9x" has seven, while "Ab3dE9x/"
    // has eight but ends in a slash. A missing HTTP version or another method is refused too.
    for (const char *bad : {"GET /Ab3dE9xy\r\n", "GET /Ab3dE9x HTTP/1.0\r\n", "GET /Ab3dE9x/ HTTP/1.0\r\n",
                            "POST /Ab3dE9xy HTTP/1.0\r\n", "GET /../../x HTTP/1.0\r\n", ""})
        EXPECT_FALSE(ParseStreamRequest(bad)) << bad;
}

TEST(Options, ParseTheTwoForms) {
    std::string error;
    auto serve = ParseServerOptions(
        {"--root", "/d", "--listen", "127.0.0.1:0", "--advertise", "host:1", "--demo"}, error);
    ASSERT_TRUE(serve) << error;
    EXPECT_EQ(serve->listenPort, 0);
    EXPECT_EQ(serve->advertise, "host:1");
    EXPECT_TRUE(serve->demo);
    auto add = ParseServerOptions(
        {"--root", "/d", "--add-account", "a", "--quota-kb", "10", "--mail", "a@b"}, error);
    ASSERT_TRUE(add) << error;
    EXPECT_EQ(add->addAccount->quotaKb, 10u);
    EXPECT_EQ(add->addAccount->mail, "a@b");
    // Besides missing values and unknown names, this covers a listen address without a port, a
    // port above 65535 and a quota without the account it would belong to.
    for (const std::vector<std::string> &bad : {std::vector<std::string>{},
                                                {"--root"},
                                                {"--root", "/d", "--listen", "nohost"},
                                                {"--root", "/d", "--listen", "h:70000"},
                                                {"--root", "/d", "--quota-kb", "5"},
                                                {"--root", "/d", "--add-account"},
                                                // the password never comes on the command line
                                                {"--root", "/d", "--add-account", "a", "pw"},
                                                {"--root", "/d", "--what"}}) {
        // Cleared for each row, so that every refusal has to supply its own message and can not
        // pass on the one left by the row before.
        error.clear();
        EXPECT_FALSE(ParseServerOptions(bad, error));
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
