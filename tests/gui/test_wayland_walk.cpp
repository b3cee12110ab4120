// The client in a desktop's Wayland session: a headless session of GNOME's compositor with
// XWayland, the client started as such a session starts programs (WAYLAND_DISPLAY, no
// platform named). A Wayland client can neither read nor set where its windows stand, and the
// help panel beside the main window and the playlist docked under the player need exactly
// that: the client has to come up on X11 through XWayland, and there everything stands where
// it does on a plain X server. Read from the screen: where the windows are, and that the
// skin's pictures show there. QUORIX_KEEP_SHOTS=FOLDER (outside /tmp, which is private to the
// test as root) keeps the screenshots for a look.
#include "velmaro_rig.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using guitest::ScreenWindow;
using guitest::VelmaroRig;

namespace {

constexpr auto kWindowLimit = 30s;
// The help panel's place beside the main window and its size (view table).
constexpr int kHelpPanelTop = 64;
constexpr int kHelpPanelWidth = 320;
constexpr int kHelpPanelHeight = 480;
// At most this share of a skin picture's pixels may differ on the screen: its key-coloured
// corners are cut out, and buttons and labels lie over parts of a background.
constexpr double kCornerDiffers = 0.25;
constexpr double kBackgroundDiffers = 0.5;

fs::path Skin(const std::string &name) {
    return testsupport::SourceDir() / "data" / "z2" / "skin" / name;
}

std::pair<int, int> PictureSize(const fs::path &picture) {
    const auto result = testsupport::RunProgram({"identify", "-format", "%w %h", picture.string()}, 20s);
    int width = 0;
    int height = 0;
    std::sscanf(result.out.c_str(), "%d %d", &width, &height);
    return {width, height};
}

// The share of the picture's pixels that the screenshot does not show at (x, y).
double ShareDiffering(const fs::path &shot, const fs::path &picture, int x, int y) {
    const auto [width, height] = PictureSize(picture);
    if (width == 0 || height == 0)
        return 1;
    const fs::path region = shot.parent_path() / ("region-" + picture.filename().string());
    const std::string crop = std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) +
                             "+" + std::to_string(y);
    if (testsupport::RunProgram({"convert", shot.string(), "-crop", crop, "+repage", region.string()}, 20s)
            .status != 0)
        return 1;
    // Prints the number of pixels that differ on its standard error; 2 means it could not compare.
    const auto result = testsupport::RunProgram(
        {"compare", "-metric", "AE", "-fuzz", "6%", picture.string(), region.string(), "null:"}, 20s);
    if (result.status == 2)
        return 1;
    const double share = std::atof(result.err.c_str()) / (width * height);
    std::printf("%s at %d,%d: %.0f %% of its pixels differ on the screen\n", picture.filename().c_str(), x, y,
                share * 100);
    return share;
}

// A picture of the session's screen, kept in QUORIX_KEEP_SHOTS as well when that names a folder.
bool Screenshot(const VelmaroRig &rig, const fs::path &shot) {
    if (!rig.desktop().Screenshot(shot))
        return false;
    if (const char *keep = std::getenv("QUORIX_KEEP_SHOTS")) {
        std::error_code ignored;
        fs::copy_file(shot, fs::path(keep) / shot.filename(), fs::copy_options::overwrite_existing, ignored);
    }
    return true;
}

std::optional<ScreenWindow> WaitForWindowAt(VelmaroRig &rig, int pid, int x, int y, int width, int height) {
    return rig.desktop().WaitForWindow(
        pid,
        [&](const ScreenWindow &w) { return w.x == x && w.y == y && w.width == width && w.height == height; },
        kWindowLimit);
}

std::string Windows(VelmaroRig &rig, int pid) {
    std::string list;
    for (const auto &w : rig.desktop().VisibleWindows(pid))
        list += " " + std::to_string(w.width) + "x" + std::to_string(w.height) + "+" + std::to_string(w.x) +
                "+" + std::to_string(w.y);
    return list.empty() ? " none" : list;
}

#define ENTER_PRIVATE_TMP()                                                                                  \
    do {                                                                                                     \
        std::string isolation;                                                                               \
        if (::geteuid() == 0) {                                                                              \
            ASSERT_TRUE(guitest::EnterPrivateTemporaryFolder(&isolation)) << isolation;                      \
        }                                                                                                    \
    } while (false)

TEST(WaylandWalk, HelpPanelAndPlaylistStandBesideTheirWindows) {
    ENTER_PRIVATE_TMP();
    VelmaroRig rig{VelmaroRig::OnWayland{}};
    if (rig.relayPortTaken || rig.compositorMissing)
        GTEST_SKIP() << rig.error;
    ASSERT_TRUE(rig.ok()) << rig.error;
    auto &client = rig.StartClient({});

    // A window on the session's X server at all: the client took XWayland, not a Wayland surface.
    const auto main = rig.WaitForMainWindow(client.pid(), 40s);
    ASSERT_TRUE(main) << "no window of the client on XWayland: " << client.Stderr();
    ASSERT_TRUE(rig.SignIn(*main)) << "after sign-in: " << guitest::JoinWords(rig.ReadScreen("signed-in"));
    const fs::path signedIn = rig.ScratchFolder() / "signed-in.png";
    ASSERT_TRUE(Screenshot(rig, signedIn));
    EXPECT_LE(ShareDiffering(signedIn, Skin("frame_top_left.png"), main->x, main->y), kCornerDiffers);

    // F1 slides the help panel out beside the main window's right edge (the main window may
    // step aside first so that both fit on the screen).
    rig.desktop().Focus(main->id);
    rig.desktop().Key("F1");
    ScreenWindow mainNow = *main;
    const auto help = rig.desktop().WaitForWindow(
        client.pid(),
        [&](const ScreenWindow &w) {
            if (const auto now = rig.desktop().Window(main->id))
                mainNow = *now;
            return w.x == mainNow.x + mainNow.width && w.y == mainNow.y + kHelpPanelTop &&
                   w.width == kHelpPanelWidth && w.height == kHelpPanelHeight;
        },
        kWindowLimit);
    ASSERT_TRUE(help) << "windows:" << Windows(rig, client.pid());
    const fs::path helpShot = rig.ScratchFolder() / "help-panel.png";
    ASSERT_TRUE(Screenshot(rig, helpShot));
    EXPECT_LE(ShareDiffering(helpShot, Skin("form_top_left.png"), help->x, help->y), kCornerDiffers);
    EXPECT_LE(ShareDiffering(helpShot, Skin("frame_top_left.png"), mainNow.x, mainNow.y), kCornerDiffers);
    rig.desktop().Focus(main->id);
    rig.desktop().Key("F1");

    // The player at the top of the screen, centred, with its playlist docked under it.
    const auto music = rig.WaitForWord("Music", kWindowLimit);
    ASSERT_TRUE(music) << guitest::JoinWords(rig.ReadScreen("home"));
    rig.desktop().Focus(main->id);
    rig.desktop().Click(music->centerX(), music->centerY());
    rig.desktop().Key("ctrl+s");
    const auto [playerWidth, playerHeight] = PictureSize(Skin("player_background.png"));
    const auto screen = testsupport::RunProgram({"xdotool", "getdisplaygeometry"}, 20s,
                                                {{"DISPLAY", rig.desktop().display()}});
    const int width = std::atoi(screen.out.c_str());
    const auto player =
        WaitForWindowAt(rig, client.pid(), (width - playerWidth) / 2, 0, playerWidth, playerHeight);
    ASSERT_TRUE(player) << "windows:" << Windows(rig, client.pid());
    const auto playlist = rig.desktop().WaitForWindow(
        client.pid(),
        [&](const ScreenWindow &w) { return w.x == player->x && w.y == player->y + player->height; },
        kWindowLimit);
    EXPECT_TRUE(playlist) << "windows:" << Windows(rig, client.pid());
    const fs::path playerShot = rig.ScratchFolder() / "player.png";
    ASSERT_TRUE(Screenshot(rig, playerShot));
    EXPECT_LE(ShareDiffering(playerShot, Skin("player_background.png"), player->x, player->y),
              kBackgroundDiffers);
    EXPECT_TRUE(client.running());
}

// Without XWayland the client falls back to Wayland itself and says so in its log; its
// skinned windows show where the compositor puts them (this one centres windows), and keys
// typed into them sign in and open the help panel.
TEST(WaylandWalk, WithoutXWaylandTheClientRunsOnWayland) {
    ENTER_PRIVATE_TMP();
    VelmaroRig rig{VelmaroRig::OnWayland{guitest::WaylandSession::Kind::WaylandOnly}};
    if (rig.relayPortTaken || rig.compositorMissing)
        GTEST_SKIP() << rig.error;
    ASSERT_TRUE(rig.ok()) << rig.error;
    auto &client = rig.StartClient({});
    EXPECT_TRUE(client.WaitForOutput("window platform wayland", kWindowLimit)) << client.Stderr();

    constexpr int kScreenWidth = 1280;
    constexpr int kScreenHeight = 1024;
    constexpr int kMainWidth = 800;
    constexpr int kMainHeight = 600;
    const ScreenWindow main{"", (kScreenWidth - kMainWidth) / 2, (kScreenHeight - kMainHeight) / 2,
                            kMainWidth, kMainHeight};
    const fs::path shot = rig.ScratchFolder() / "wayland-only.png";
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] {
            return Screenshot(rig, shot) &&
                   ShareDiffering(shot, Skin("frame_top_left.png"), main.x, main.y) <= kCornerDiffers;
        },
        40s, 1s))
        << client.Stderr();
    // The user name box has the focus (no program can move this session's pointer).
    ASSERT_TRUE(rig.SignIn(main)) << "after sign-in: " << guitest::JoinWords(rig.ReadScreen("signed-in"));
    rig.desktop().Key("F1");
    const int helpX = (kScreenWidth - kHelpPanelWidth) / 2;
    const int helpY = (kScreenHeight - kHelpPanelHeight) / 2;
    const fs::path helpShot = rig.ScratchFolder() / "wayland-only-help.png";
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] {
            return Screenshot(rig, helpShot) &&
                   ShareDiffering(helpShot, Skin("form_top_left.png"), helpX, helpY) <= kCornerDiffers;
        },
        kWindowLimit, 1s));
    EXPECT_TRUE(client.running());
}

} // namespace
