// A person's first minutes with the client, checked only by what the screen shows: sign
// in with the keyboard, open a folder, go back, refresh, open the help panel.
#include "velmaro_rig.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using guitest::ScreenWindow;
using guitest::VelmaroRig;

namespace {

constexpr auto kScreenLimit = 30s;

TEST(SignInWalk, KeyboardSignInFolderBackRefreshAndHelp) {
    VelmaroRig rig;
    if (rig.relayPortTaken)
        GTEST_SKIP() << rig.error;
    ASSERT_TRUE(rig.ok()) << rig.error;
    auto &client = rig.StartClient({});
    const auto main = rig.WaitForMainWindow(client.pid(), 40s);
    ASSERT_TRUE(main) << client.Stderr();

    ASSERT_TRUE(rig.SignIn(*main)) << "after sign-in: " << guitest::JoinWords(rig.ReadScreen("signed-in"));
    const auto home = rig.ReadScreen("home");
    EXPECT_TRUE(guitest::ContainsWord(home, "Pictures")) << guitest::JoinWords(home);

    const auto documents = guitest::FindWord(home, "Documents");
    ASSERT_TRUE(documents);
    rig.desktop().Click(documents->centerX(), documents->centerY(), 2);
    const auto budget = rig.WaitForWord("Budget.csv", kScreenLimit);
    ASSERT_TRUE(budget) << "the folder did not open: " << guitest::JoinWords(rig.ReadScreen("documents"));
    const auto inside = rig.ReadScreen("documents");
    EXPECT_TRUE(guitest::ContainsWord(inside, "Welcome.txt")) << guitest::JoinWords(inside);
    EXPECT_FALSE(guitest::ContainsWord(inside, "Pictures")) << guitest::JoinWords(inside);

    rig.desktop().Key("BackSpace");
    ASSERT_TRUE(rig.WaitForWord("Pictures", kScreenLimit))
        << "Backspace did not go up: " << guitest::JoinWords(rig.ReadScreen("back"));

    rig.desktop().Key("F5");
    std::this_thread::sleep_for(2s);
    const auto refreshed = rig.ReadScreen("refreshed");
    EXPECT_TRUE(guitest::ContainsWord(refreshed, "Documents")) << guitest::JoinWords(refreshed);
    EXPECT_TRUE(guitest::ContainsWord(refreshed, "Pictures")) << guitest::JoinWords(refreshed);

    rig.desktop().Key("F1");
    // The panel slides out: wait until a second window of the process stands still beyond
    // the window's edge (on a busy machine the slide may not have begun at the first look).
    const int mainRight = main->x + main->width;
    std::optional<ScreenWindow> panel;
    int lastX = -1;
    testsupport::WaitUntil(
        [&] {
            panel = rig.desktop().WaitForWindow(
                client.pid(), [&](const ScreenWindow &window) { return window.id != main->id; }, 1s);
            const bool still = panel && panel->x == lastX;
            lastX = panel ? panel->x : -1;
            return still && panel->x + panel->width >= mainRight + panel->width / 2;
        },
        kScreenLimit, guitest::kWindowPollInterval);
    ASSERT_TRUE(panel) << "F1 showed no help panel";
    EXPECT_GE(panel->x + panel->width, mainRight + panel->width / 2) << "the panel stays behind the window";
    EXPECT_LE(panel->x, mainRight) << "the panel is not attached to the window's right edge";
    EXPECT_LT(panel->y, main->y + main->height);
    EXPECT_GT(panel->y + panel->height, main->y);
    EXPECT_TRUE(client.running());
}

} // namespace
