// Two windows of the program under one X server, sharing its clipboard, driven by keys
// and the mouse as a person would: a copy in one window pasted in the other is copied on
// the server; a cut is pasted only by its own window; files copied in a file manager are
// uploaded by a paste that empties the clipboard; a file dragged out of a list reaches
// another program's window as a local file with the server's bytes; dragged onto ".." it
// moves up; dragged onto a folder of the other window it is copied there on the server.
#include "velmaro_rig.h"

#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;
using guitest::ScreenWindow;
using guitest::ScreenWord;
using guitest::VelmaroRig;
namespace fs = std::filesystem;

namespace {

constexpr auto kScreenLimit = 30s;

bool Inside(const ScreenWord &word, const ScreenWindow &window) {
    return word.x >= window.x && word.x < window.x + window.width && word.y >= window.y &&
           word.y < window.y + window.height;
}

// The words with their places, for a failure's message.
std::string WordsAt(VelmaroRig &rig, const std::string &shot) {
    std::string text;
    for (const ScreenWord &word : rig.ReadScreen(shot))
        text += word.text + "@" + std::to_string(word.x) + "," + std::to_string(word.y) + " ";
    return text;
}

std::optional<ScreenWord> FindWordIn(const std::vector<ScreenWord> &words, const ScreenWindow &window,
                                     const std::string &text) {
    for (const ScreenWord &word : words)
        if (word.text == text && Inside(word, window))
            return word;
    return std::nullopt;
}

std::optional<ScreenWord> WaitForWordIn(VelmaroRig &rig, const ScreenWindow &window,
                                        const std::string &text) {
    std::optional<ScreenWord> found;
    // A fixed picture name: the screenshot tool reads brackets in a name as options.
    rig.WaitForScreen(
        [&](const std::vector<ScreenWord> &words) {
            return (found = FindWordIn(words, window, text)).has_value();
        },
        kScreenLimit, "window-words");
    return found;
}

// Enters the folder shown as `name` with a click and Enter; done when the home folder's
// "Documents" has left the window.
bool EnterFolder(VelmaroRig &rig, const ScreenWindow &window, const std::string &name) {
    const auto folder = WaitForWordIn(rig, window, name);
    if (!folder)
        return false;
    rig.desktop().Focus(window.id);
    rig.desktop().Click(folder->centerX(), folder->centerY());
    rig.desktop().Key("Return");
    return rig.WaitForScreen(
        [&](const std::vector<ScreenWord> &words) { return !FindWordIn(words, window, "Documents"); },
        kScreenLimit, "window-words");
}

// A signed-in window of a new client process at the given place.
std::optional<ScreenWindow> SignedInWindow(VelmaroRig &rig, testsupport::ChildProcess &client, int x, int y) {
    const auto shown = rig.WaitForMainWindow(client.pid(), 40s);
    if (!shown || !rig.desktop().Move(shown->id, x, y))
        return std::nullopt;
    const auto placed = rig.desktop().Window(shown->id);
    if (!placed)
        return std::nullopt;
    rig.SignIn(*placed);
    if (!WaitForWordIn(rig, *placed, "Documents"))
        return std::nullopt;
    return placed;
}

TEST(ClipboardWindows, CopyCutFileManagerPasteAndDragOut) {
    VelmaroRig rig(1700, 1200);
    if (rig.relayPortTaken)
        GTEST_SKIP() << rig.error;
    ASSERT_TRUE(rig.ok()) << rig.error;
    const fs::path home = rig.server().Home("demo");
    fs::create_directories(home / "Outgoing");
    fs::create_directories(home / "Incoming");
    testsupport::WriteFile(home / "Outgoing" / "alpha.txt", "alpha bytes\n");
    testsupport::WriteFile(home / "Outgoing" / "beta.txt", std::string(300000, 'b'));

    auto &firstClient = rig.StartClient({});
    const auto first = SignedInWindow(rig, firstClient, 0, 0);
    ASSERT_TRUE(first) << firstClient.Stderr();
    auto &secondClient = rig.StartClient({});
    const auto second = SignedInWindow(rig, secondClient, first->width + 20, 0);
    ASSERT_TRUE(second) << secondClient.Stderr();

    // Copy both files in the first window, paste them in the second.
    ASSERT_TRUE(EnterFolder(rig, *first, "Outgoing")) << guitest::JoinWords(rig.ReadScreen("outgoing"));
    rig.desktop().Key("ctrl+a");
    rig.desktop().Key("ctrl+c");
    ASSERT_TRUE(EnterFolder(rig, *second, "Incoming")) << guitest::JoinWords(rig.ReadScreen("incoming"));
    rig.desktop().Key("ctrl+v");
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            return testsupport::ReadFile(home / "Incoming" / "alpha.txt") == "alpha bytes\n" &&
                   testsupport::Sha256OfFile(home / "Incoming" / "beta.txt") ==
                       testsupport::Sha256OfFile(home / "Outgoing" / "beta.txt");
        },
        kScreenLimit))
        << "the copies did not arrive: " << secondClient.Stderr();
    EXPECT_TRUE(fs::exists(home / "Outgoing" / "alpha.txt"));
    // Told of the paste, the first window lists its folder again; keys wait for that.
    std::this_thread::sleep_for(3s);

    // A cut in the first window: the second does not paste it, the first does.
    rig.desktop().Focus(first->id);
    rig.desktop().Key("ctrl+a");
    rig.desktop().Key("ctrl+x");
    rig.desktop().Focus(second->id);
    rig.desktop().Key("ctrl+v");
    std::this_thread::sleep_for(3s);
    EXPECT_TRUE(fs::exists(home / "Outgoing" / "alpha.txt")) << "the other window pasted the cut";
    rig.desktop().Focus(first->id);
    rig.desktop().Key("BackSpace");
    ASSERT_TRUE(WaitForWordIn(rig, *first, "Documents"));
    rig.desktop().Key("ctrl+v");
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] { return fs::exists(home / "alpha.txt") && !fs::exists(home / "Outgoing" / "alpha.txt"); },
        kScreenLimit))
        << "the cut was not moved: " << firstClient.Stderr();

    // Files copied in a file manager, pasted in the second window.
    fs::create_directories(rig.ScratchFolder());
    testsupport::WriteFile(rig.ScratchFolder() / "local one.txt", "first local file\n");
    testsupport::WriteFile(rig.ScratchFolder() / "local two.txt", "second local file\n");
    testsupport::ChildProcess fileManager({testsupport::ProgramPath("clipboard_files_owner"),
                                           (rig.ScratchFolder() / "local one.txt").string(),
                                           (rig.ScratchFolder() / "local two.txt").string()},
                                          {{"DISPLAY", rig.desktop().display()}});
    ASSERT_TRUE(fileManager.WaitForOutput("offered", kScreenLimit)) << fileManager.Stderr();
    rig.desktop().Focus(second->id);
    rig.desktop().Key("ctrl+v");
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] {
            return testsupport::ReadFile(home / "Incoming" / "local one.txt") == "first local file\n" &&
                   testsupport::ReadFile(home / "Incoming" / "local two.txt") == "second local file\n";
        },
        kScreenLimit))
        << "the local files were not uploaded: " << secondClient.Stderr();
    EXPECT_TRUE(fileManager.WaitForOutput("clipboard taken", kScreenLimit))
        << "the clipboard was not emptied";

    // A file dragged from the second window onto another program's window.
    const fs::path received = rig.ScratchFolder() / "received";
    fs::create_directories(received);
    const int dropX = second->x + 100;
    const int dropY = second->height + 60;
    testsupport::ChildProcess dropWindow({testsupport::ProgramPath("file_drop_window"), received.string(),
                                          std::to_string(dropX), std::to_string(dropY)},
                                         {{"DISPLAY", rig.desktop().display()}});
    const auto target = rig.desktop().WaitForWindow(
        dropWindow.pid(), [](const ScreenWindow &window) { return window.width >= 100; }, kScreenLimit);
    ASSERT_TRUE(target) << dropWindow.Stderr();
    const auto entry = WaitForWordIn(rig, *second, "alpha.txt");
    ASSERT_TRUE(entry) << guitest::JoinWords(rig.ReadScreen("no-alpha"));
    rig.desktop().Focus(second->id);
    rig.desktop().Click(entry->centerX(), entry->centerY());
    ASSERT_TRUE(rig.desktop().Drag(entry->centerX(), entry->centerY(), target->x + target->width / 2,
                                   target->y + target->height / 2));
    ASSERT_TRUE(dropWindow.WaitForOutput("drop done", kScreenLimit))
        << dropWindow.Stderr() << secondClient.Stderr();
    EXPECT_EQ(testsupport::ReadFile(received / "alpha.txt"), "alpha bytes\n") << dropWindow.Stdout();
    // The files came from a temporary download folder under the cache folder.
    EXPECT_NE(dropWindow.Stdout().find(rig.CacheFolder().string()), std::string::npos) << dropWindow.Stdout();

    // Dragged onto "..", an entry of the second window moves up to the home folder.
    const auto two = WaitForWordIn(rig, *second, "two.txt");
    const auto up = WaitForWordIn(rig, *second, "level]");
    ASSERT_TRUE(two && up) << "second window at " << second->x << "," << second->y << ": "
                           << WordsAt(rig, "no-two");
    rig.desktop().Focus(second->id);
    rig.desktop().Click(two->centerX(), two->centerY());
    ASSERT_TRUE(rig.desktop().Drag(two->centerX(), two->centerY(), up->centerX(), up->centerY()));
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] {
            return fs::exists(home / "local two.txt") && !fs::exists(home / "Incoming" / "local two.txt");
        },
        kScreenLimit))
        << "the entry did not move up: " << secondClient.Stderr();
    std::this_thread::sleep_for(3s); // listed again

    // Dragged onto a folder of the first window, an entry is copied into it on the server.
    const auto one = WaitForWordIn(rig, *second, "one.txt");
    const auto documents = WaitForWordIn(rig, *first, "Documents");
    ASSERT_TRUE(one && documents) << WordsAt(rig, "no-one");
    rig.desktop().Click(one->centerX(), one->centerY());
    ASSERT_TRUE(
        rig.desktop().Drag(one->centerX(), one->centerY(), documents->centerX(), documents->centerY()));
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] { return testsupport::ReadFile(home / "Documents" / "local one.txt") == "first local file\n"; },
        kScreenLimit))
        << "the entry was not copied into the other window's folder: " << firstClient.Stderr();
    EXPECT_TRUE(fs::exists(home / "Incoming" / "local one.txt"));
    EXPECT_TRUE(firstClient.running());
    EXPECT_TRUE(secondClient.running());
}

} // namespace
