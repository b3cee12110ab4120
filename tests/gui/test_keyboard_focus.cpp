// The keyboard after dialogs, without a window manager to hand the focus back: once a
// message box, the folder chooser of a download and an open have come and gone, Enter,
// Backspace and the arrow keys reach the file list again without a click, and a step up
// lands on the folder that was left. And the menu keys: Shift+F10, and Ctrl+U after it.
#include "velmaro_rig.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using guitest::ScreenWindow;
using guitest::VelmaroRig;
namespace fs = std::filesystem;

namespace {

constexpr auto kScreenLimit = 30s;

bool DialogGone(VelmaroRig &rig, int pid, const ScreenWindow &main) {
    return testsupport::WaitUntil(
        [&] {
            for (const ScreenWindow &window : rig.desktop().VisibleWindows(pid))
                if (window.id != main.id && window.width < main.width)
                    return false;
            return true;
        },
        kScreenLimit, guitest::kWindowPollInterval);
}

// Inside Documents when "Welcome.txt" can be read and "Pictures" cannot; at home the other way.
bool InDocuments(VelmaroRig &rig) {
    return rig.WaitForScreen(
        [](const std::vector<guitest::ScreenWord> &words) {
            return guitest::ContainsWord(words, "Welcome.txt") && !guitest::ContainsWord(words, "Pictures");
        },
        kScreenLimit, "documents");
}

bool AtHome(VelmaroRig &rig) {
    return rig.WaitForScreen(
        [](const std::vector<guitest::ScreenWord> &words) {
            return guitest::ContainsWord(words, "Pictures") && !guitest::ContainsWord(words, "Welcome.txt");
        },
        kScreenLimit, "home");
}

// Plain text opens with a program of the test's own that copies the file it is given to
// `copy`.
std::map<std::string, std::string> RecordingDesktop(VelmaroRig &rig, const fs::path &copy) {
    const fs::path program = rig.ScratchFolder() / "record.sh";
    auto environment = rig.TextProgramDesktop(program);
    testsupport::WriteFile(program, "#!/bin/sh\ncp \"$1\" \"" + copy.string() + "\"\n");
    fs::permissions(program, fs::perms::owner_all);
    return environment;
}

TEST(KeyboardFocus, ReachesTheListAfterDialogs) {
    VelmaroRig rig;
    if (rig.relayPortTaken)
        GTEST_SKIP() << rig.error;
    ASSERT_TRUE(rig.ok()) << rig.error;
    const fs::path opened = rig.ScratchFolder() / "opened.txt";
    auto &client = rig.StartClient({}, RecordingDesktop(rig, opened));
    const auto main = rig.WaitForMainWindow(client.pid(), 40s);
    ASSERT_TRUE(main) << client.Stderr();
    ASSERT_TRUE(rig.SignIn(*main)) << guitest::JoinWords(rig.ReadScreen("signed-in"));
    const auto documents = rig.WaitForWord("Documents", kScreenLimit);
    ASSERT_TRUE(documents);
    rig.desktop().Focus(main->id);
    rig.desktop().Click(documents->centerX(), documents->centerY());

    // A message box (the version number); the user answers it in the box itself.
    rig.desktop().Key("alt+shift+v");
    const auto box = rig.WaitForDialog(client.pid(), *main, kScreenLimit);
    ASSERT_TRUE(box) << "Alt+Shift+V showed no message box";
    rig.desktop().Focus(box->id);
    rig.desktop().Key("Return");
    ASSERT_TRUE(DialogGone(rig, client.pid(), *main));
    rig.desktop().Key("Return");
    EXPECT_TRUE(InDocuments(rig)) << "Enter after the message box did not reach the list: "
                                  << guitest::JoinWords(rig.ReadScreen("after-box"));
    rig.desktop().Key("BackSpace");
    ASSERT_TRUE(AtHome(rig)) << "Backspace did not reach the list: "
                             << guitest::JoinWords(rig.ReadScreen("up"));

    // Backspace landed on "Documents": Ctrl+D downloads it through the folder chooser.
    rig.desktop().Key("ctrl+d");
    const auto chooser = rig.WaitForDialog(client.pid(), *main, kScreenLimit);
    ASSERT_TRUE(chooser) << "Ctrl+D showed no folder chooser";
    const fs::path target = rig.ScratchFolder() / "downloads";
    fs::create_directories(target);
    rig.desktop().Focus(chooser->id);
    rig.desktop().Type(target.string());
    rig.desktop().Key("Return");
    ASSERT_TRUE(DialogGone(rig, client.pid(), *main));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return fs::exists(target / "Documents" / "Welcome.txt"); },
                                       kScreenLimit))
        << "the folder did not arrive: " << client.Stderr();
    ASSERT_TRUE(AtHome(rig));
    rig.desktop().Key("Return");
    ASSERT_TRUE(InDocuments(rig)) << "Enter after the download did not reach the list: "
                                  << guitest::JoinWords(rig.ReadScreen("after-download"));

    // End goes to "Welcome.txt", the last entry; Enter opens it in the recording program.
    rig.desktop().Key("End");
    rig.desktop().Key("Return");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return fs::exists(opened); }, kScreenLimit))
        << "Enter did not open the file: " << client.Stderr();
    // Four steps up reach "[Up one level]"; Enter takes the list home.
    for (int step = 0; step < 4; ++step)
        rig.desktop().Key("Up");
    rig.desktop().Key("Return");
    EXPECT_TRUE(AtHome(rig)) << "the arrow keys and Enter after the open did not reach the list: "
                             << guitest::JoinWords(rig.ReadScreen("after-open"));
    EXPECT_TRUE(client.running());
}

// Shift+F10 opens the file list's menu as the Menu key does, and the menu offers Upload;
// once the menu has been open, Ctrl+U still opens the file chooser and the chosen file
// reaches the server.
TEST(KeyboardFocus, MenuByShiftF10ThenTheUploadKey) {
    VelmaroRig rig;
    if (rig.relayPortTaken)
        GTEST_SKIP() << rig.error;
    ASSERT_TRUE(rig.ok()) << rig.error;
    auto &client = rig.StartClient({}, {});
    const auto main = rig.WaitForMainWindow(client.pid(), 40s);
    ASSERT_TRUE(main) << client.Stderr();
    ASSERT_TRUE(rig.SignIn(*main)) << guitest::JoinWords(rig.ReadScreen("signed-in"));
    const auto documents = rig.WaitForWord("Documents", kScreenLimit);
    ASSERT_TRUE(documents);
    rig.desktop().Focus(main->id);
    rig.desktop().Click(documents->centerX(), documents->centerY());

    const auto uploadShown = [&](const std::string &shot) {
        for (const guitest::ScreenWord &word : rig.ReadScreen(shot))
            if (word.text.rfind("Upload", 0) == 0)
                return true;
        return false;
    };
    rig.desktop().Key("shift+F10");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return uploadShown("menu"); }, kScreenLimit))
        << "Shift+F10 showed no menu with Upload: " << guitest::JoinWords(rig.ReadScreen("no-menu"));
    rig.desktop().Key("Escape");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !uploadShown("menu-closed"); }, kScreenLimit));

    const fs::path local = rig.ScratchFolder() / "keys-upload.txt";
    testsupport::WriteFile(local, "sent by Ctrl+U");
    rig.desktop().Key("ctrl+u");
    const auto chooser = rig.WaitForDialog(client.pid(), *main, kScreenLimit);
    ASSERT_TRUE(chooser) << "Ctrl+U after the menu showed no file chooser";
    rig.desktop().Focus(chooser->id);
    rig.desktop().Type(local.string());
    rig.desktop().Key("Return");
    const fs::path stored = rig.server().root() / "demo" / "keys-upload.txt";
    ASSERT_TRUE(testsupport::WaitUntil([&] { return fs::exists(stored); }, kScreenLimit)) << client.Stderr();
    EXPECT_TRUE(testsupport::WaitUntil([&] { return testsupport::ReadFile(stored) == "sent by Ctrl+U"; },
                                       kScreenLimit));
    EXPECT_TRUE(client.running());
}

} // namespace
