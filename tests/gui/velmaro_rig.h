#pragma once

#include "desktop.h"
#include "running_devserver.h"
#include "screen_text.h"
#include "test_support.h"
#include "wayland_session.h"
#include "xvfb_display.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace guitest {

// Everything a person's session with the client needs, private to one test: a network
// namespace where possible, an X server, the reference server with the demo account and
// its web portal, a program folder whose configuration names that server, and a home
// folder of its own. Every process it started, and every process running from its program
// folder (relays, windows opened by the client itself), is ended when it goes away.
class VelmaroRig {
public:
    explicit VelmaroRig(int screenWidth = 1280, int screenHeight = 1024);
    // On a headless Wayland session instead of a plain X server: the client starts as in a
    // desktop's Wayland session, with no window platform named for it (and no DISPLAY in a
    // session without XWayland).
    struct OnWayland {
        WaylandSession::Kind kind = WaylandSession::Kind::WithXWayland;
    };
    explicit VelmaroRig(OnWayland session);
    // With more accounts beside the demo account, and more arguments for the reference server.
    VelmaroRig(std::vector<testsupport::TestAccount> accounts, std::vector<std::string> serverArguments);
    ~VelmaroRig();
    VelmaroRig(const VelmaroRig &) = delete;
    VelmaroRig &operator=(const VelmaroRig &) = delete;

    bool ok() const { return error.empty(); }
    std::string error;
    // Set when the shared network had to be used and the relay's port was already taken.
    bool relayPortTaken = false;
    // Set when the headless Wayland session could not start on this machine.
    bool compositorMissing = false;

    const Desktop &desktop() const { return *desktop_; }
    testsupport::RunningDevServer &server() { return *server_; }
    const std::filesystem::path &programFolder() const { return programFolder_; }
    std::filesystem::path ScratchFolder() const { return root_ / "scratch"; }
    // The client's HOME and XDG_CONFIG_HOME.
    std::filesystem::path HomeFolder() const { return root_ / "home"; }
    std::filesystem::path ConfigFolder() const { return root_ / "config"; }
    std::filesystem::path CacheFolder() const { return root_ / "cache" / "Quorix" / "0_1"; }
    std::filesystem::path SettingsFile() const { return root_ / "config" / "Quorix" / "settings.ini"; }

    // Starts the client with a private HOME and XDG folders and without TEMP/TMP.
    testsupport::ChildProcess &StartClient(const std::vector<std::string> &arguments,
                                           const std::map<std::string, std::string> &extraEnv = {});
    // Private XDG folders in which plain text opens with `program` (its desktop entry's Exec
    // line gets the file as %f); the machine's type database and settings schemas are the only
    // things taken from outside. Returns the environment to start the client with.
    std::map<std::string, std::string> TextProgramDesktop(const std::filesystem::path &program);
    // Processes of the current user that run `program` from this rig's program folder.
    std::vector<int> ProcessesOf(const std::string &program) const;

    // The client's main window: its largest visible window (dialogs and the splash are smaller).
    std::optional<ScreenWindow> WaitForMainWindow(int pid, std::chrono::milliseconds limit) const;
    std::optional<ScreenWindow> MainWindowOf(int pid) const; // now, without waiting
    bool AnyMainWindowVisible(int pid) const;
    // Another window of the process, smaller than its main window: a dialog.
    std::optional<ScreenWindow> WaitForDialog(int pid, const ScreenWindow &main, std::chrono::milliseconds limit) const;
    // Types the demo account into the welcome page as a person would and waits until the
    // home folder's "Documents" can be read on the screen.
    bool SignIn(const ScreenWindow &main, const std::string &user = "demo",
                const std::string &password = "demo-pass");
    std::vector<ScreenWord> ReadScreen(const std::string &shotName);
    // Polls the screen until `accept` holds for the words read; an unchanged screen is read once.
    bool WaitForScreen(const std::function<bool(const std::vector<ScreenWord> &)> &accept,
                       std::chrono::milliseconds limit, const std::string &shotName);
    // Polls the screen until `word` can be read.
    std::optional<ScreenWord> WaitForWord(const std::string &word, std::chrono::milliseconds limit);

    void StopEverything();

private:
    VelmaroRig(int screenWidth, int screenHeight, std::vector<testsupport::TestAccount> accounts,
               std::vector<std::string> serverArguments, std::optional<OnWayland> onWayland = std::nullopt);
    void PrepareProgramFolder(int serverPort, int portalPort);
    // A numbered picture of the screen in the scratch folder.
    std::optional<std::filesystem::path> TakeScreenshot(const std::string &shotName);

    testsupport::TempDir temp_;
    std::filesystem::path root_;
    std::filesystem::path programFolder_;
    std::unique_ptr<XvfbDisplay> display_;
    std::unique_ptr<WaylandSession> wayland_;
    std::unique_ptr<Desktop> desktop_;
    std::unique_ptr<testsupport::RunningDevServer> server_;
    std::vector<std::unique_ptr<testsupport::ChildProcess>> clients_;
    int shots_ = 0;
};

// Close button of the skinned main window, relative to its top-right corner.
inline constexpr int kCloseButtonFromRight = 20;
inline constexpr int kCloseButtonFromTop = 16;
// The tool bar's new-window button on the signed-in file page, relative to the window.
inline constexpr int kNewWindowButtonX = 156;
inline constexpr int kNewWindowButtonY = 77;

} // namespace guitest
