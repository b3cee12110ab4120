// Everyday file work as a person does it, checked on the screen and on the server: a file
// dropped from another program onto the list, a folder downloaded with Ctrl+D and the
// folder dialog, and the folder deleted again with Del.
#include "velmaro_rig.h"

#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;
using guitest::ScreenWindow;
using guitest::VelmaroRig;
namespace fs = std::filesystem;

namespace {

constexpr auto kScreenLimit = 30s;

TEST(FileWork, DropDownloadAndDelete) {
    VelmaroRig rig;
    if (rig.relayPortTaken)
        GTEST_SKIP() << rig.error;
    ASSERT_TRUE(rig.ok()) << rig.error;
    auto &client = rig.StartClient({});
    const auto main = rig.WaitForMainWindow(client.pid(), 40s);
    ASSERT_TRUE(main) << client.Stderr();
    ASSERT_TRUE(rig.SignIn(*main)) << "after sign-in: " << guitest::JoinWords(rig.ReadScreen("signed-in"));
    const fs::path home = rig.server().Home("demo");

    // A file manager's drag ends on an empty spot of the list.
    const fs::path dropped = rig.ScratchFolder() / "Dropped report.txt";
    fs::create_directories(rig.ScratchFolder());
    testsupport::WriteFile(dropped, "dropped from outside\n");
    testsupport::ChildProcess source({testsupport::ProgramPath("uri_drag_source"), dropped.string()},
                                     {{"DISPLAY", rig.desktop().display()}});
    const auto sourceWindow = rig.desktop().WaitForWindow(
        source.pid(), [](const ScreenWindow &window) { return window.width > 50; }, kScreenLimit);
    ASSERT_TRUE(sourceWindow) << source.Stderr();
    ASSERT_TRUE(rig.desktop().Drag(sourceWindow->x + sourceWindow->width / 2,
                                   sourceWindow->y + sourceWindow->height / 2, main->x + main->width / 2,
                                   main->y + main->height - 120));
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] { return testsupport::ReadFile(home / "Dropped report.txt") == "dropped from outside\n"; },
        kScreenLimit))
        << "the drop did not arrive: " << client.Stderr();
    EXPECT_TRUE(rig.WaitForWord("Dropped", kScreenLimit)) << guitest::JoinWords(rig.ReadScreen("dropped"));

    // Download the Documents folder into a folder typed into the folder dialog.
    const auto documents = guitest::FindWord(rig.ReadScreen("home"), "Documents");
    ASSERT_TRUE(documents);
    rig.desktop().Focus(main->id);
    rig.desktop().Click(documents->centerX(), documents->centerY());
    rig.desktop().Key("ctrl+d");
    const auto folderDialog = rig.WaitForDialog(client.pid(), *main, kScreenLimit);
    ASSERT_TRUE(folderDialog) << "Ctrl+D showed no folder dialog";
    const fs::path target = rig.ScratchFolder() / "downloads";
    fs::create_directories(target);
    rig.desktop().Focus(folderDialog->id);
    rig.desktop().Type(target.string());
    rig.desktop().Key("Return");
    const auto arrived = [&] {
        for (const auto &entry : fs::directory_iterator(home / "Documents"))
            if (testsupport::ReadFile(target / "Documents" / entry.path().filename()) !=
                testsupport::ReadFile(entry.path()))
                return false;
        return true;
    };
    ASSERT_TRUE(testsupport::WaitUntil(arrived, kScreenLimit))
        << "the folder did not arrive: " << client.Stderr();
    std::this_thread::sleep_for(3s); // the list is read again after the download

    // Delete it on the server again: Del, then Yes.
    // Without a window manager the keyboard focus does not come back by itself.
    rig.desktop().Focus(main->id);
    const auto again = rig.WaitForWord("Documents", kScreenLimit);
    ASSERT_TRUE(again);
    rig.desktop().Click(again->centerX(), again->centerY());
    rig.desktop().Key("Delete");
    const auto question = rig.WaitForDialog(client.pid(), *main, kScreenLimit);
    ASSERT_TRUE(question) << "Del asked nothing";
    rig.desktop().Focus(question->id);
    rig.desktop().Key("Return");
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !fs::exists(home / "Documents"); }, kScreenLimit));
    EXPECT_TRUE(rig.WaitForScreen(
        [](const std::vector<guitest::ScreenWord> &words) {
            return !guitest::ContainsWord(words, "Documents");
        },
        kScreenLimit, "deleted"));
    EXPECT_TRUE(client.running());
}

} // namespace
