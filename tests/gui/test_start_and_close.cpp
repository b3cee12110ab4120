// The real client under a private X server: how it starts from its arguments, what
// closing one of several windows does to the relay and the cache, where a new window
// appears, and the shortcut start that never shows the main window.
#include "velmaro_rig.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using guitest::ScreenWindow;
using guitest::VelmaroRig;

namespace {

constexpr auto kStartLimit = 40s;
constexpr auto kExitLimit = 20s;

// A macro is needed because GTEST_SKIP and the ASSERT macros return from the function they stand
// in; in a helper function they would leave just the helper and the test would run on. The port is
// looked at first: a taken port also fills error, so ok() alone would turn the skip into a
// failure.
#define START_RIG(rig)                                                                                       \
    do {                                                                                                     \
        if ((rig).relayPortTaken)                                                                            \
            GTEST_SKIP() << (rig).error;                                                                     \
        ASSERT_TRUE((rig).ok()) << (rig).error;                                                              \
    } while (false)

// Works from the rectangle measured when the window was found, so the window must not have moved
// since. An 800 x 600 window centred on a 1280 x 1024 screen lies at 240,212 and is clicked at
// 1020,228. Raising comes first because another client's window may cover that spot and would take
// the click.
void ClickCloseButton(VelmaroRig &rig, const ScreenWindow &main) {
    rig.desktop().Raise(main.id);
    rig.desktop().Click(main.x + main.width - guitest::kCloseButtonFromRight,
                        main.y + guitest::kCloseButtonFromTop);
}

// A window of the process other than its main window: a question or an input box.
std::optional<ScreenWindow> WaitForDialog(VelmaroRig &rig, int pid, std::chrono::milliseconds limit) {
    // The size test is the exact opposite of the rig's main window test, so being short in one
    // direction is enough: 700 x 200 is a dialog, 600 x 400 is not.
    return rig.desktop().WaitForWindow(
        pid, [](const ScreenWindow &window) { return window.width < 600 || window.height < 400; }, limit);
}

bool RelayRunning(const VelmaroRig &rig) {
    return !rig.ProcessesOf("Quorix_net").empty();
}

// The file names a document of the demo account on the server, the same Welcome.txt whose content
// OpenModeTest compares at the end.
fs::path WriteShortcut(VelmaroRig &rig, const std::string &name) {
    const fs::path file = rig.ScratchFolder() / name;
    testsupport::WriteFile(file,
                           "[shortcut]\nusername=demo\nfilename=Welcome.txt\npath=/home/demo/Documents\n");
    return file;
}

// ---- arguments that must give an ordinary start ----

struct OrdinaryStart {
    const char *name;
    std::vector<std::string> arguments;
    bool withShortcutFile;
};

void PrintTo(const OrdinaryStart &row, std::ostream *out) {
    *out << row.name;
}

class OrdinaryStartTest : public testing::TestWithParam<OrdinaryStart> {};

// The rows with a shortcut file expect the switch to be matched by exact case: /OPEN and /Open
// with a file still bring up the main window, while OpenModeTest expects /open with a file to keep
// it hidden.
TEST_P(OrdinaryStartTest, ShowsTheMainWindow) {
    VelmaroRig rig;
    START_RIG(rig);
    std::vector<std::string> arguments = GetParam().arguments;
    // The path can be added no earlier, since the parameters are built before the rig and its
    // scratch folder exist.
    if (GetParam().withShortcutFile)
        arguments.push_back(WriteShortcut(rig, "file.ini").string());
    auto &client = rig.StartClient(arguments);
    const auto main = rig.WaitForMainWindow(client.pid(), kStartLimit);
    ASSERT_TRUE(main) << client.Stderr();
    EXPECT_TRUE(client.running());
    EXPECT_TRUE(RelayRunning(rig));
}

INSTANTIATE_TEST_SUITE_P(Arguments, OrdinaryStartTest,
                         testing::Values(OrdinaryStart{"UpperCaseOpen", {"/OPEN"}, true},
                                         OrdinaryStart{"MixedCaseOpen", {"/Open"}, true},
                                         OrdinaryStart{"OpenWithoutFile", {"/open"}, false},
                                         OrdinaryStart{"NoArguments", {}, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- two clients: closing the first keeps the relay, closing the last stops it ----

enum class Answer { NoQuestion, Yes, NoThenYes };

struct Closing {
    const char *name;
    bool signedIn;
    // Must fit signedIn: a signed-out client is expected to close at once, and with another value
    // the test would wait for a question and fail.
    Answer answer;
};

void PrintTo(const Closing &row, std::ostream *out) {
    *out << row.name;
}

class ClosingTest : public testing::TestWithParam<Closing> {};

TEST_P(ClosingTest, LastClientStopsTheRelayAndRemovesTheCache) {
    VelmaroRig rig;
    START_RIG(rig);
    auto &first = rig.StartClient({});
    const auto firstWindow = rig.WaitForMainWindow(first.pid(), kStartLimit);
    ASSERT_TRUE(firstWindow) << first.Stderr();
    if (GetParam().signedIn) {
        ASSERT_TRUE(rig.SignIn(*firstWindow)) << guitest::JoinWords(rig.ReadScreen("sign-in"));
    }
    auto &second = rig.StartClient({});
    const auto secondWindow = rig.WaitForMainWindow(second.pid(), kStartLimit);
    ASSERT_TRUE(secondWindow) << second.Stderr();
    ASSERT_TRUE(fs::is_directory(rig.CacheFolder()));

    ClickCloseButton(rig, *firstWindow);
    if (GetParam().answer == Answer::NoThenYes) {
        ASSERT_TRUE(WaitForDialog(rig, first.pid(), 15s)) << "no question before disconnecting";
        rig.desktop().Key("Escape");
        ASSERT_TRUE(testsupport::WaitUntil([&] { return !WaitForDialog(rig, first.pid(), 0ms); }, 15s,
                                           guitest::kWindowPollInterval))
            << "the question stayed";
        EXPECT_TRUE(rig.WaitForWord("Documents", 20s)) << "still signed in, the files stay shown";
        ASSERT_TRUE(first.running()) << "answering No must keep the program running";
        EXPECT_TRUE(rig.AnyMainWindowVisible(first.pid()));
        ClickCloseButton(rig, *firstWindow);
    }
    if (GetParam().answer != Answer::NoQuestion) {
        ASSERT_TRUE(WaitForDialog(rig, first.pid(), 15s)) << "no question before disconnecting";
        rig.desktop().Key("Return");
    }
    ASSERT_TRUE(first.Wait(kExitLimit)) << "the first client did not end";
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(RelayRunning(rig)) << "another client still needs the relay";
    EXPECT_TRUE(fs::is_directory(rig.CacheFolder())) << "another client still uses the cache";

    ClickCloseButton(rig, *secondWindow);
    ASSERT_TRUE(second.Wait(kExitLimit)) << "the last client did not end";
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !RelayRunning(rig); }, 10s))
        << "the relay outlived the last client";
    EXPECT_FALSE(fs::exists(rig.CacheFolder()));
}

INSTANTIATE_TEST_SUITE_P(Closing, ClosingTest,
                         testing::Values(Closing{"SignedOut", false, Answer::NoQuestion},
                                         Closing{"SignedInYes", true, Answer::Yes},
                                         Closing{"SignedInNoThenYes", true, Answer::NoThenYes}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- termination signals end the program without a question ----

class TerminationTest : public testing::TestWithParam<int> {};

// Signed in on purpose: that is the state in which ClosingTest expects a question, so a signal
// handled like a click on the close button would leave a dialog open and make Wait run out.
TEST_P(TerminationTest, EndsWithoutQuestionAndStopsTheRelay) {
    VelmaroRig rig;
    START_RIG(rig);
    auto &client = rig.StartClient({});
    const auto main = rig.WaitForMainWindow(client.pid(), kStartLimit);
    ASSERT_TRUE(main) << client.Stderr();
    ASSERT_TRUE(rig.SignIn(*main)) << guitest::JoinWords(rig.ReadScreen("sign-in"));
    ASSERT_TRUE(RelayRunning(rig));

    ::kill(client.pid(), GetParam());
    ASSERT_TRUE(client.Wait(kExitLimit)) << "a question blocked the end, or the signal was ignored";
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !RelayRunning(rig); }, 10s));
    EXPECT_FALSE(fs::exists(rig.CacheFolder()));
}

// The name has two cases: a value other than SIGTERM becomes Hangup, so a third signal needs a
// name of its own, as GoogleTest refuses duplicates.
INSTANTIATE_TEST_SUITE_P(Signals, TerminationTest, testing::Values(SIGTERM, SIGHUP), [](const auto &info) {
    return std::string(info.param == SIGTERM ? "Term" : "Hangup");
});

// ---- the new-window button places the next window ----

struct Placement {
    const char *name;
    int screenWidth;
    int screenHeight;
    // Top-left corner of the second window in screen coordinates, for an 800 x 600 window. The
    // offset is 28 from the centred first one: 1280 x 1024 gives 240,212 and so 268,240. At 856
    // wide, 28 + 28 = 56, and 56 + 800 reaches 856 exactly. At 854, 27 + 28 = 55 would end at 855,
    // beyond the screen, so the corner 15,15 is expected.
    int expectedX;
    int expectedY;
};

void PrintTo(const Placement &row, std::ostream *out) {
    *out << row.name;
}

class NewWindowTest : public testing::TestWithParam<Placement> {};

TEST_P(NewWindowTest, OpensOffsetOrAtTheFallbackCorner) {
    const Placement &placement = GetParam();
    VelmaroRig rig(placement.screenWidth, placement.screenHeight);
    START_RIG(rig);
    auto &first = rig.StartClient({});
    const auto main = rig.WaitForMainWindow(first.pid(), kStartLimit);
    ASSERT_TRUE(main) << first.Stderr();
    EXPECT_EQ(main->x, (placement.screenWidth - main->width) / 2) << "the first window is centred";
    EXPECT_EQ(main->y, (placement.screenHeight - main->height) / 2);
    ASSERT_TRUE(rig.SignIn(*main)) << guitest::JoinWords(rig.ReadScreen("sign-in"));

    rig.desktop().Click(main->x + guitest::kNewWindowButtonX, main->y + guitest::kNewWindowButtonY);
    // The new process is started detached, through a short-lived fork of the first one that
    // runs the same program file: the window is looked for in every other process of it.
    std::optional<ScreenWindow> second;
    bool otherProcessSeen = false;
    testsupport::WaitUntil(
        [&] {
            for (int pid : rig.ProcessesOf("Velmaro")) {
                if (pid == first.pid())
                    continue;
                otherProcessSeen = true;
                if (auto window = rig.MainWindowOf(pid)) {
                    second = window;
                    return true;
                }
            }
            return false;
        },
        kStartLimit, guitest::kWindowPollInterval);
    ASSERT_TRUE(otherProcessSeen) << "the new-window button started no process";
    ASSERT_TRUE(second) << "the new process showed no main window";
    EXPECT_EQ(second->x, placement.expectedX);
    EXPECT_EQ(second->y, placement.expectedY);
    const std::string settings =
        fs::exists(rig.SettingsFile()) ? testsupport::ReadFile(rig.SettingsFile()) : "";
    EXPECT_EQ(settings.find("LastX"), std::string::npos) << settings;
    EXPECT_EQ(settings.find("LastY"), std::string::npos) << settings;
}

// The main window is 800 x 600: 856 x 656 leaves the offset window exactly on the screen.
INSTANTIATE_TEST_SUITE_P(Screens, NewWindowTest,
                         testing::Values(Placement{"Roomy", 1280, 1024, 268, 240},
                                         Placement{"ExactFit", 856, 656, 56, 56},
                                         Placement{"OnePixelShort", 854, 654, 15, 15}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- a shortcut start never shows the main window, and opens its file ----

enum class ShortcutFile { Present, Missing };

// The typed text decides what happens at the dialog: when it is empty, Return alone submits the
// blank prompt or dismisses the message box.
struct OpenMode {
    const char *name;
    ShortcutFile file;
    std::string typed; // into the password prompt, or nothing for a message box
    bool opens;        // the shortcut's file reaches its program
};

// Plain text opens with a program that keeps a copy of what it was given; the association
// lives in the rig's private XDG folders.
fs::path InstallTextRecorder(VelmaroRig &rig) {
    fs::create_directories(rig.ScratchFolder());
    fs::create_directories(rig.HomeFolder() / ".local/share/applications");
    fs::create_directories(rig.ConfigFolder());
    const fs::path copy = rig.ScratchFolder() / "opened.txt";
    const fs::path program = rig.ScratchFolder() / "recorder.sh";
    // It stays a while, as a viewer does: a program gone at once counts as handing the file on.
    testsupport::WriteFile(program, "#!/bin/sh\ncp \"$1\" \"" + copy.string() + "\"\nsleep 6\n");
    fs::permissions(program, fs::perms::owner_all);
    // StartClient sets HOME but not XDG_DATA_HOME; with that unset, desktop entries are looked up
    // under this default folder.
    testsupport::WriteFile(rig.HomeFolder() / ".local/share/applications/recorder.desktop",
                           "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + program.string() +
                               " %f\nMimeType=text/plain;\n");
    testsupport::WriteFile(rig.ConfigFolder() / "mimeapps.list",
                           "[Default Applications]\ntext/plain=recorder.desktop\n");
    return copy;
}

void PrintTo(const OpenMode &row, std::ostream *out) {
    *out << row.name;
}

class OpenModeTest : public testing::TestWithParam<OpenMode> {};

TEST_P(OpenModeTest, MainWindowNeverShows) {
    const OpenMode &mode = GetParam();
    VelmaroRig rig;
    START_RIG(rig);
    const fs::path shortcut = mode.file == ShortcutFile::Present ? WriteShortcut(rig, "notes.ini")
                                                                 : rig.ScratchFolder() / "missing.ini";
    const fs::path opened = InstallTextRecorder(rig);
    auto &client = rig.StartClient({"/open", shortcut.string()});
    bool mainSeen = false;
    const auto dialog = rig.desktop().WaitForWindow(
        client.pid(),
        [&](const ScreenWindow &window) {
            mainSeen = mainSeen || (window.width >= 600 && window.height >= 400);
            return window.width < 600 && window.height < 400;
        },
        kStartLimit);
    ASSERT_TRUE(dialog) << "neither the password prompt nor a message appeared: " << client.Stderr();
    rig.desktop().Focus(dialog->id);
    if (!mode.typed.empty())
        rig.desktop().Type(mode.typed);
    rig.desktop().Key("Return");

    // Watch the screen for a while: a sign-in that succeeds must not reveal the window either.
    testsupport::WaitUntil(
        [&] {
            mainSeen = mainSeen || rig.AnyMainWindowVisible(client.pid());
            return mainSeen || !client.running();
        },
        12s);
    EXPECT_FALSE(mainSeen);
    // With nothing to open the hidden process ends at once; with a file, once its program has
    // ended and the unchanged copy is gone.
    EXPECT_TRUE(client.Wait(kExitLimit)) << "the program should end";
    // The sign-in waits for the relay the start began; it starts no second one.
    EXPECT_EQ(client.Stderr().find("already runs"), std::string::npos) << client.Stderr();
    if (mode.opens) {
        EXPECT_TRUE(testsupport::WaitUntil([&] { return fs::exists(opened); }, 10s));
        EXPECT_EQ(testsupport::ReadFile(opened),
                  testsupport::ReadFile(rig.server().Home("demo") / "Documents" / "Welcome.txt"));
    } else {
        EXPECT_FALSE(fs::exists(opened));
    }
}

INSTANTIATE_TEST_SUITE_P(Shortcuts, OpenModeTest,
                         testing::Values(OpenMode{"SignsInAndOpens", ShortcutFile::Present, "demo-pass",
                                                  true},
                                         OpenMode{"EmptyPassword", ShortcutFile::Present, "", false},
                                         OpenMode{"MissingFile", ShortcutFile::Missing, "", false}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

namespace {

// ---- a shortcut opened while a client runs: the running relay serves it ----

TEST(OpenModeBesideAClientTest, UsesTheRunningRelay) {
    VelmaroRig rig;
    START_RIG(rig);
    auto &running = rig.StartClient({});
    ASSERT_TRUE(rig.WaitForMainWindow(running.pid(), kStartLimit)) << running.Stderr();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return RelayRunning(rig); }, 20s));
    const std::vector<int> relay = rig.ProcessesOf("Quorix_net");
    ASSERT_EQ(relay.size(), 1u);

    const fs::path opened = InstallTextRecorder(rig);
    auto &opening = rig.StartClient({"/open", WriteShortcut(rig, "beside.ini").string()});
    const auto prompt = WaitForDialog(rig, opening.pid(), kStartLimit);
    ASSERT_TRUE(prompt) << "no password prompt: " << opening.Stderr();
    rig.desktop().Focus(prompt->id);
    rig.desktop().Type("demo-pass");
    rig.desktop().Key("Return");
    EXPECT_TRUE(testsupport::WaitUntil([&] { return fs::exists(opened); }, 30s)) << opening.Stderr();
    EXPECT_TRUE(opening.Wait(kExitLimit)) << "the open-mode process should end";

    // The same relay all along, and no second one tried.
    EXPECT_EQ(rig.ProcessesOf("Quorix_net"), relay);
    for (const char *line : {"Can't connect", "already runs"}) {
        EXPECT_EQ(opening.Stderr().find(line), std::string::npos) << opening.Stderr();
        EXPECT_EQ(running.Stderr().find(line), std::string::npos) << running.Stderr();
    }
    EXPECT_TRUE(running.running());
}

} // namespace
