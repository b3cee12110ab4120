// The search as a person uses it: F3, a name, Enter, and a double-click on a match. A file
// match opens in the desktop's program for its type; a folder match is listed in the file
// page.
#include "velmaro_rig.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using guitest::VelmaroRig;
namespace fs = std::filesystem;

namespace {

constexpr auto kScreenLimit = 30s;

// The lowest place on the screen where `text` can be read: in the list, not in the search
// box above it that holds the same text.
std::optional<guitest::ScreenWord> WaitForListWord(VelmaroRig &rig, const std::string &text) {
    std::optional<guitest::ScreenWord> lowest;
    rig.WaitForScreen(
        [&](const std::vector<guitest::ScreenWord> &words) {
            int matches = 0;
            for (const auto &word : words)
                if (word.text == text) {
                    ++matches;
                    if (!lowest || word.y > lowest->y)
                        lowest = word;
                }
            return matches >= 2;
        },
        kScreenLimit, "search-list");
    return lowest;
}

TEST(SearchWalk, FindOpenAndGoToFolder) {
    VelmaroRig rig;
    if (rig.relayPortTaken)
        GTEST_SKIP() << rig.error;
    ASSERT_TRUE(rig.ok()) << rig.error;
    // The desktop's program for text files notes which file it was given.
    fs::create_directories(rig.ScratchFolder());
    const fs::path program = rig.ScratchFolder() / "viewer.sh";
    const fs::path opened = rig.ScratchFolder() / "opened.txt";
    testsupport::WriteFile(program, "#!/bin/sh\ncp \"$1\" '" + opened.string() + "'\nexec sleep 60\n");
    fs::permissions(program, fs::perms::owner_all);
    auto &client = rig.StartClient({}, rig.TextProgramDesktop(program));
    const auto main = rig.WaitForMainWindow(client.pid(), 40s);
    ASSERT_TRUE(main) << client.Stderr();
    ASSERT_TRUE(rig.SignIn(*main)) << "after sign-in: " << guitest::JoinWords(rig.ReadScreen("signed-in"));

    rig.desktop().Focus(main->id);
    rig.desktop().Key("F3");
    rig.desktop().Type("Welcome.txt");
    rig.desktop().Key("Return");
    const auto match = WaitForListWord(rig, "Welcome.txt");
    ASSERT_TRUE(match) << guitest::JoinWords(rig.ReadScreen("search"));
    rig.desktop().Click(match->centerX(), match->centerY(), 2);
    const std::string original =
        testsupport::ReadFile(rig.server().Home("demo") / "Documents" / "Welcome.txt");
    EXPECT_TRUE(
        testsupport::WaitUntil([&] { return testsupport::ReadFile(opened) == original; }, kScreenLimit))
        << "the match was not opened: " << client.Stderr();
    // The file page shows the match's folder.
    EXPECT_TRUE(rig.WaitForWord("Budget.csv", kScreenLimit))
        << guitest::JoinWords(rig.ReadScreen("documents"));

    // A folder match: F3 again, another name, and the folder is listed.
    rig.desktop().Focus(main->id);
    rig.desktop().Key("F3");
    rig.desktop().Type("Pict*");
    rig.desktop().Key("Return");
    const auto folder = rig.WaitForWord("Pictures", kScreenLimit); // the box holds "Pict*"
    ASSERT_TRUE(folder) << guitest::JoinWords(rig.ReadScreen("search-pictures"));
    rig.desktop().Click(folder->centerX(), folder->centerY(), 2);
    EXPECT_TRUE(rig.WaitForWord("Hills.jpg", kScreenLimit)) << guitest::JoinWords(rig.ReadScreen("pictures"));
    EXPECT_TRUE(client.running());
}

} // namespace
