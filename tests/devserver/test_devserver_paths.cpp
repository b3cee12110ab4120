// The path rules every command goes through: lexical normalisation, entry names, and the
// home jail against a real folder tree with symbolic links.

#include "home_jail.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Checks path handling in two layers. First come the purely textual rules, which turn a current
// folder and an argument into an absolute virtual path and judge single entry names. Then HomeJail
// is run on a temporary folder tree with symbolic links, where it sorts virtual paths by their
// place around its root and maps them to real ones. The textual layer lets a path leave the home,
// as long as it does not climb above "/"; keeping to the home is the jail's part.
struct NormalizeCase {
    const char *current;
    // A std::string and not a char pointer, so that a case can carry a NUL byte in the middle.
    std::string argument;
    // No value means that the path must be refused.
    std::optional<std::string> expected;
};

class NormalizePath : public testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizePath, Resolves) {
    const auto &c = GetParam();
    EXPECT_EQ(NormalizeVirtualPath(c.current, c.argument), c.expected) << c.current << " + " << c.argument;
}

// "a/../../demo/b" goes down to a, back to /home/demo, up to /home, then down again to
// /home/demo/b. From /home/demo two steps up reach "/", and a third is an error instead of staying
// at "/".
INSTANTIATE_TEST_SUITE_P(Cases, NormalizePath,
                         testing::Values(NormalizeCase{"/home/demo", "Music", "/home/demo/Music"},
                                         NormalizeCase{"/home/demo/Music", "..", "/home/demo"},
                                         NormalizeCase{"/home/demo", "./a//b/", "/home/demo/a/b"},
                                         NormalizeCase{"/home/demo", "/home/demo/x", "/home/demo/x"},
                                         NormalizeCase{"/home/demo", "a/../../demo/b", "/home/demo/b"},
                                         NormalizeCase{"/home/demo", "../..", "/"},
                                         NormalizeCase{"/home/demo", "../../..", std::nullopt},
                                         NormalizeCase{"/home/demo", "/../etc", std::nullopt},
                                         NormalizeCase{"/home/demo", "", std::nullopt},
                                         NormalizeCase{"/home/demo", std::string("a\0b", 3), std::nullopt},
                                         NormalizeCase{"/home/demo", "/", "/"},
                                         NormalizeCase{"/home/demo", "name with blanks",
                                                       "/home/demo/name with blanks"}));

// Only the whole names "." and ".." are refused, so "..hidden" is valid. The length 3 is needed
// for the NUL case: without it the string would end after "a", which is a good name.
TEST(EntryName, RefusesSeparatorsDotsAndNul) {
    EXPECT_TRUE(IsValidEntryName("photo.jpg"));
    EXPECT_TRUE(IsValidEntryName("..hidden"));
    for (const std::string &bad :
         {std::string(), std::string("."), std::string(".."), std::string("a/b"), std::string("a\0b", 3)})
        EXPECT_FALSE(IsValidEntryName(bad)) << bad;
}

class HomeJailTree : public testing::Test {
protected:
    void SetUp() override {
        home = dir / "demo";
        fs::create_directories(home / "Music");
        fs::create_directories(home / "Shared" / "Inner");
        fs::create_directories(dir / "other");
        testsupport::WriteFile(home / "Music" / "a.mp3", "x");
        // Lies beside the home, so it can be reached from there only through a link.
        testsupport::WriteFile(dir / "other" / "secret.txt", "secret");
        // Four kinds of link: to a folder outside, to a file outside, to a file inside, and to a
        // target outside that does not exist.
        fs::create_directory_symlink(dir / "other", home / "out");
        fs::create_symlink(dir / "other" / "secret.txt", home / "secret-link");
        fs::create_symlink(home / "Music" / "a.mp3", home / "inner-link");
        fs::create_symlink(dir / "nowhere", home / "dangling");
    }
    testsupport::TempDir dir;
    fs::path home;
};

TEST_F(HomeJailTree, ClassifiesPlacesAroundTheRoot) {
    HomeJail owner("demo", "", home);
    EXPECT_EQ(owner.Classify("/home/demo"), HomeJail::Place::Inside);
    EXPECT_EQ(owner.Classify("/home/demo/Music"), HomeJail::Place::Inside);
    EXPECT_EQ(owner.Classify("/home"), HomeJail::Place::Above);
    EXPECT_EQ(owner.Classify("/"), HomeJail::Place::Above);
    // Begins with the same characters as the root but is another folder, so the comparison has to
    // go by whole path components.
    EXPECT_EQ(owner.Classify("/home/demox"), HomeJail::Place::Outside);
    EXPECT_EQ(owner.Classify("/home/other"), HomeJail::Place::Outside);

    // With a subfolder as root, the account's home counts as above it and the sibling Music as
    // outside.
    HomeJail buddy("demo", "Shared", home);
    EXPECT_EQ(buddy.root(), "/home/demo/Shared");
    EXPECT_EQ(buddy.Classify("/home/demo"), HomeJail::Place::Above);
    EXPECT_EQ(buddy.Classify("/home/demo/Music"), HomeJail::Place::Outside);
    // The result is counted from the account's home and not from the jail's root, or it would be
    // just "Inner".
    EXPECT_EQ(buddy.AccountRelative("/home/demo/Shared/Inner"), "Shared/Inner");
}

TEST_F(HomeJailTree, FollowsOnlyLinksThatStayInside) {
    HomeJail jail("demo", "", home);
    // The expected path is made canonical because Target resolves links, and the temporary folder
    // may itself be reached through one.
    EXPECT_EQ(jail.Target("/home/demo/Music/a.mp3"), fs::canonical(home / "Music" / "a.mp3"));
    EXPECT_EQ(jail.Target("/home/demo/inner-link"), fs::canonical(home / "Music" / "a.mp3"));
    EXPECT_FALSE(jail.Target("/home/demo/secret-link"));
    EXPECT_FALSE(jail.Target("/home/demo/out"));
    // A link in the middle of the path counts as much as one at its end.
    EXPECT_FALSE(jail.Target("/home/demo/out/secret.txt"));
    EXPECT_FALSE(jail.Target("/home/demo/dangling")); // writing through it would create a file outside
    EXPECT_FALSE(jail.Target("/home"));
    EXPECT_TRUE(jail.Target("/home/demo/new-file.txt")); // may be created
    // Only the last component may be missing; the folder that holds it must exist.
    EXPECT_FALSE(jail.Target("/home/demo/missing/new-file.txt"));
}

TEST_F(HomeJailTree, EntriesNeedAParentInsideAndNeverAreTheRoot) {
    HomeJail jail("demo", "", home);
    // Entry resolves the parent folder but not the last name. A link that leads outside therefore
    // has an entry, although Target refuses it.
    EXPECT_EQ(jail.Entry("/home/demo/secret-link"), fs::canonical(home) / "secret-link"); // the link itself
    EXPECT_FALSE(jail.Entry("/home/demo/out/secret.txt"));
    // The root is no entry of its own jail, whatever its parent folder is.
    EXPECT_FALSE(jail.Entry("/home/demo"));
    HomeJail buddy("demo", "Shared", home);
    EXPECT_FALSE(buddy.Entry("/home/demo/Music/a.mp3"));
    EXPECT_TRUE(buddy.Entry("/home/demo/Shared/Inner"));
}

} // namespace
