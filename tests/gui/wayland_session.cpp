/*
 * Starts a headless compositor in a runtime folder of its own and waits until it demonstrably
 * serves clients. The constructor prepares the folder and a command prefix that sets user and
 * environment, then hands over to one of two start methods. Each failure sets error and returns,
 * and waylandSocket_ is filled last, so ok() turns true only after a real client has succeeded.
 * The separate function at the end gives the process a private /tmp and has to run before anything
 * that keeps files there.
 */
#include "wayland_session.h"

#include <filesystem>
#include <regex>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace guitest {

namespace {

// An account no other test runs programs as: tests that run programs as nobody count that
// user's processes, and a compositor beside them would be counted too. It must be an account:
// the session bus refuses a uid without one.
constexpr const char *kCompositorUser = "games";
// Applies to each wait by itself: the XWayland start has two, so it can take about twice as long.
constexpr auto kStartLimit = 30s;

} // namespace

// Only root switches to another account; any other user runs the compositor as themselves and
// needs neither setpriv nor the account.
WaylandSession::WaylandSession(Kind kind, int width, int height) {
    const bool root = ::geteuid() == 0;
    const auto setpriv = testsupport::FindProgram("setpriv");
    if (root && !setpriv) {
        error = "setpriv is missing: the compositor cannot run as a user";
        return;
    }
    // Its runtime folder belongs to the compositor's user, who must be able to reach it.
    std::string pattern = "/tmp/quorix-wayland-XXXXXX";
    // mkdtemp writes the chosen name into the string itself and creates the folder with access for
    // its owner only.
    if (!::mkdtemp(pattern.data())) {
        error = "mkdtemp failed";
        return;
    }
    // Set only once the folder exists, so the destructor has something to remove exactly when it
    // was made.
    runtime_ = pattern;
    const passwd *user = root ? ::getpwnam(kCompositorUser) : nullptr;
    if (root && !user) {
        error = std::string("the account ") + kCompositorUser + " is missing: the compositor cannot run as a user";
        return;
    }
    if (root && ::chown(runtime_.c_str(), user->pw_uid, user->pw_gid) != 0) {
        error = "chown of the compositor's runtime folder failed";
        return;
    }
    // Stays without a user switch when not root. Clearing the groups keeps root's supplementary
    // groups from passing to the compositor.
    std::vector<std::string> asUser;
    if (root)
        asUser = {*setpriv, "--reuid=" + std::to_string(user->pw_uid), "--regid=" + std::to_string(user->pw_gid),
                  "--clear-groups"};
    // env -i drops the inherited environment, so the compositor does not see the display or
    // session bus of a surrounding desktop. The prefix ends among env's assignments, so the start
    // methods can append further variables or the program directly.
    asUser.insert(asUser.end(),
                  {"env", "-i", "PATH=/usr/bin:/bin", "HOME=" + runtime_, "XDG_RUNTIME_DIR=" + runtime_});
    if (kind == Kind::WithXWayland)
        StartWithXWayland(asUser, width, height);
    else
        StartWaylandOnly(asUser, width, height);
}

void WaylandSession::StartWithXWayland(const std::vector<std::string> &asUser, int width, int height) {
    const auto mutter = testsupport::FindProgram("mutter");
    const auto busSession = testsupport::FindProgram("dbus-run-session");
    if (!mutter || !busSession) {
        error = "mutter or dbus-run-session is not installed (scripts/install-deps)";
        return;
    }
    // A fixed name cannot clash, because the socket lies in this session's own runtime folder.
    const std::string name = "wayland-quorix";
    std::vector<std::string> argv = asUser;
    // dbus-run-session gives the compositor a session bus of its own that ends with it.
    argv.insert(argv.end(),
                {*busSession, "--", *mutter, "--wayland", "--headless", "--virtual-monitor",
                 std::to_string(width) + "x" + std::to_string(height), "--wayland-display=" + name});
    compositor_ = std::make_unique<testsupport::ChildProcess>(argv);

    // The display number is chosen by the compositor, so it is read from its output; the group
    // captures for example ":1".
    const std::regex announced("Using public X11 display (:[0-9]+)");
    std::smatch match;
    testsupport::WaitUntil(
        [&] {
            // Ends the wait at once when the compositor has died. The wait's result therefore says
            // nothing about success, which is tested again below.
            if (!compositor_->running())
                return true;
            const std::string log = compositor_->Stderr() + compositor_->Stdout();
            return std::regex_search(log, match, announced) && fs::exists(runtime_ + "/" + name);
        },
        kStartLimit, 100ms);
    // The match refers into the string that was searched, and the one inside the wait is gone.
    // Searching again ties it to this string, which lives until the display is copied out.
    const std::string log = compositor_->Stderr() + compositor_->Stdout();
    if (!compositor_->running() || !std::regex_search(log, match, announced)) {
        error = "mutter did not start a headless session with XWayland: " + log;
        return;
    }
    std::error_code ec;
    // The cookie's file name has a random ending, so it is found by its beginning. Without such a
    // file the path stays empty.
    for (const auto &entry : fs::directory_iterator(runtime_, ec))
        if (entry.path().filename().string().rfind(".mutter-Xwaylandauth.", 0) == 0)
            xAuthority_ = entry.path().string();
    const std::string display = match[1];
    // The announcement gives only a number. A real X client shows that the server answers and
    // accepts the cookie.
    const auto answers = [&] {
        return testsupport::RunProgram({"xdotool", "getdisplaygeometry"}, 5s,
                                       {{"DISPLAY", display}, {"XAUTHORITY", xAuthority_}})
                   .status == 0;
    };
    if (!testsupport::WaitUntil(answers, kStartLimit, 250ms)) {
        error =
            "XWayland of the headless session does not answer on " + display + ": " + compositor_->Stderr();
        return;
    }
    // Nothing is published before the answer, so a failed start leaves ok() false.
    xDisplay_ = display;
    waylandSocket_ = runtime_ + "/" + name;
}

// grim and wtype are required up front because tests reach this session's screen and keyboard
// through them; only grim is used here.
void WaylandSession::StartWaylandOnly(const std::vector<std::string> &asUser, int width, int height) {
    const auto sway = testsupport::FindProgram("sway");
    if (!sway || !testsupport::FindProgram("grim") || !testsupport::FindProgram("wtype")) {
        error = "sway, grim or wtype is not installed (scripts/install-deps)";
        return;
    }
    // Windows float at the size they ask for, without borders, as on a stacking desktop.
    const std::string config = runtime_ + "/sway.config";
    testsupport::WriteFile(config, "xwayland disable\n"
                                   "output HEADLESS-1 resolution " +
                                       std::to_string(width) + "x" + std::to_string(height) +
                                       " position 0 0 bg #000000 solid_color\n"
                                       "default_border none\ndefault_floating_border none\n"
                                       "for_window [app_id=\".*\"] floating enable\n");
    std::vector<std::string> argv = asUser;
    // These continue env's assignments from the prefix and so must precede the program. They
    // select a backend without screen or input devices and drawing in software.
    argv.insert(argv.end(), {"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman",
                             *sway, "-c", config});
    compositor_ = std::make_unique<testsupport::ChildProcess>(argv);
    std::string socket;
    const auto screenshotWorks = [&] {
        std::error_code ec;
        for (const auto &entry : fs::directory_iterator(runtime_, ec)) {
            const std::string file = entry.path().filename().string();
            // The compositor picks the socket's name. wayland-1 is accepted, while its lock file
            // wayland-1.lock is passed over because of the dot.
            if (file.rfind("wayland-", 0) == 0 && file.find('.') == std::string::npos)
                socket = entry.path().string();
        }
        // A socket can exist before the output is usable, so a picture has to succeed. The probe
        // file disappears with the runtime folder.
        return !socket.empty() &&
               testsupport::RunProgram({"grim", runtime_ + "/probe.png"}, 5s, {{"WAYLAND_DISPLAY", socket}})
                       .status == 0;
    };
    // The order matters: no screenshot is attempted once the compositor has ended.
    const bool ready = testsupport::WaitUntil([&] { return compositor_->running() && screenshotWorks(); },
                                              kStartLimit, 250ms);
    if (!ready) {
        error = "sway did not start a headless session: " + compositor_->Stderr();
        return;
    }
    waylandSocket_ = socket;
}

// The compositor is stopped first, as it still uses the folder. Removal errors are ignored, so the
// destructor does not throw because of them.
WaylandSession::~WaylandSession() {
    compositor_.reset();
    if (!runtime_.empty()) {
        std::error_code ignored;
        fs::remove_all(runtime_, ignored);
    }
}

// Call it before other threads start, since unshare moves only the calling thread, and before
// temporary files are made, since the new mount hides the old /tmp. error must not be null. The
// chmod after mkdir is needed because the umask reduces the mode given to mkdir.
bool EnterPrivateTemporaryFolder(std::string *error) {
    if (::geteuid() != 0) {
        *error = "not root";
        return false;
    }
    // Private propagation first: the new /tmp must not appear in anyone else's view.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0) {
        *error = "no mount namespace with a private /tmp";
        return false;
    }
    ::unsetenv("TMPDIR");
    // X servers put their sockets here and must find it shared (as the system makes it).
    if (::mkdir("/tmp/.X11-unix", 01777) != 0 || ::chmod("/tmp/.X11-unix", 01777) != 0) {
        *error = "no /tmp/.X11-unix in the private /tmp";
        return false;
    }
    return true;
}

} // namespace guitest
