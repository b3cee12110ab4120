// "Remember my password" in the real program, with a real secret store (the keyring daemon on
// a session bus of the test's own): tick the box and sign in, close, start again and watch
// it sign in by itself; no file of the client's home, settings or cache holds the password.
#include "private_secret_store.h"
#include "velmaro_rig.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace std::chrono_literals;
using guitest::ScreenWindow;
using guitest::VelmaroRig;
namespace fs = std::filesystem;

namespace {

constexpr auto kStartLimit = 40s;

std::string FileText(const fs::path &path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string FilesContaining(const std::vector<fs::path> &folders, const std::string &text) {
    std::string found;
    for (const fs::path &folder : folders) {
        if (!fs::exists(folder))
            continue;
        for (const auto &entry : fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied))
            if (entry.is_regular_file() && FileText(entry.path()).find(text) != std::string::npos)
                found += entry.path().string() + " ";
    }
    return found;
}

void CloseSignedInWindow(VelmaroRig &rig, int pid, const ScreenWindow &main) {
    rig.desktop().Raise(main.id);
    rig.desktop().Click(main.x + main.width - guitest::kCloseButtonFromRight, main.y + guitest::kCloseButtonFromTop);
    rig.desktop().WaitForWindow(pid, [&](const ScreenWindow &window) { return window.id != main.id; }, 15s);
    rig.desktop().Key("Return"); // "sign out and close?"
}

TEST(RememberMeWalk, TickedBoxSignsInByItselfAtTheNextStart) {
    VelmaroRig rig;
    if (rig.relayPortTaken)
        GTEST_SKIP() << rig.error;
    ASSERT_TRUE(rig.ok()) << rig.error;
    PrivateSecretStore store;
    ASSERT_TRUE(store.ok()) << store.error;
    ASSERT_TRUE(store.StartKeyring()) << store.error;
    const std::map<std::string, std::string> bus{{"DBUS_SESSION_BUS_ADDRESS", getenv("DBUS_SESSION_BUS_ADDRESS")}};

    auto &first = rig.StartClient({}, bus);
    const auto firstWindow = rig.WaitForMainWindow(first.pid(), kStartLimit);
    ASSERT_TRUE(firstWindow) << first.Stderr();
    const auto box = rig.WaitForWord("Remember", 30s);
    ASSERT_TRUE(box) << "no remember box: " << guitest::JoinWords(rig.ReadScreen("welcome"));
    rig.desktop().Click(box->centerX(), box->centerY());
    ASSERT_TRUE(rig.SignIn(*firstWindow)) << guitest::JoinWords(rig.ReadScreen("signed-in"));
    // The name goes to the settings once the store has taken the password.
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] { return FileText(rig.SettingsFile()).find("RememberedUser=demo") != std::string::npos; }, 20s, 100ms))
        << FileText(rig.SettingsFile());
    CloseSignedInWindow(rig, first.pid(), *firstWindow);
    ASSERT_TRUE(first.Wait(20s)) << "the first client did not end";

    auto &next = rig.StartClient({}, bus);
    ASSERT_TRUE(rig.WaitForMainWindow(next.pid(), kStartLimit)) << next.Stderr();
    EXPECT_TRUE(rig.WaitForScreen(
        [](const std::vector<guitest::ScreenWord> &words) {
            return guitest::ContainsWord(words, "Signing") || guitest::ContainsWord(words, "Documents");
        },
        30s, "next-start"))
        << "the next start neither said it signs in nor signed in";
    ASSERT_TRUE(rig.WaitForWord("Documents", 40s)) << "no sign-in by itself: " << guitest::JoinWords(rig.ReadScreen("next"));

    const std::string leaks =
        FilesContaining({rig.HomeFolder(), rig.ConfigFolder(), rig.CacheFolder().parent_path().parent_path(),
                         store.Root()},
                        "demo-pass");
    EXPECT_TRUE(leaks.empty()) << "the password is in " << leaks;
}

} // namespace
