#include "wayland_session.h"

#include <filesystem>
#include <regex>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace guitest {

namespace {

constexpr uid_t kNobody = 65534;
constexpr auto kStartLimit = 30s;

} // namespace

WaylandSession::WaylandSession(int width, int height) {
    const auto mutter = testsupport::FindProgram("mutter");
    const auto busSession = testsupport::FindProgram("dbus-run-session");
    if (!mutter || !busSession) {
        error = "mutter or dbus-run-session is not installed (scripts/install-deps)";
        return;
    }
    const bool root = ::geteuid() == 0;
    const auto setpriv = testsupport::FindProgram("setpriv");
    if (root && !setpriv) {
        error = "setpriv is missing: the compositor cannot run as a user";
        return;
    }
    // Its runtime folder belongs to the compositor's user, who must be able to reach it.
    std::string pattern = "/tmp/quorix-wayland-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        error = "mkdtemp failed";
        return;
    }
    runtime_ = pattern;
    if (root && ::chown(runtime_.c_str(), kNobody, kNobody) != 0) {
        error = "chown of the compositor's runtime folder failed";
        return;
    }
    const std::string name = "wayland-quorix";
    std::vector<std::string> argv;
    if (root)
        argv = {*setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"};
    const std::vector<std::string> session{
        "env", "-i", "PATH=/usr/bin:/bin", "HOME=" + runtime_, "XDG_RUNTIME_DIR=" + runtime_, *busSession, "--",
        *mutter, "--wayland", "--headless", "--virtual-monitor",
        std::to_string(width) + "x" + std::to_string(height), "--wayland-display=" + name};
    argv.insert(argv.end(), session.begin(), session.end());
    compositor_ = std::make_unique<testsupport::ChildProcess>(argv);

    const std::regex announced("Using public X11 display (:[0-9]+)");
    std::smatch match;
    testsupport::WaitUntil(
        [&] {
            if (!compositor_->running())
                return true;
            const std::string log = compositor_->Stderr() + compositor_->Stdout();
            return std::regex_search(log, match, announced) && fs::exists(runtime_ + "/" + name);
        },
        kStartLimit, 100ms);
    const std::string log = compositor_->Stderr() + compositor_->Stdout();
    if (!compositor_->running() || !std::regex_search(log, match, announced)) {
        error = "mutter did not start a headless session with XWayland: " + log;
        return;
    }
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(runtime_, ec))
        if (entry.path().filename().string().rfind(".mutter-Xwaylandauth.", 0) == 0)
            xAuthority_ = entry.path().string();
    const std::string display = match[1];
    const auto answers = [&] {
        return testsupport::RunProgram({"xdotool", "getdisplaygeometry"}, 5s,
                                       {{"DISPLAY", display}, {"XAUTHORITY", xAuthority_}})
                   .status == 0;
    };
    if (!testsupport::WaitUntil(answers, kStartLimit, 250ms)) {
        error = "XWayland of the headless session does not answer on " + display + ": " + compositor_->Stderr();
        return;
    }
    waylandSocket_ = runtime_ + "/" + name;
    xDisplay_ = display;
}

WaylandSession::~WaylandSession() {
    compositor_.reset();
    if (!runtime_.empty()) {
        std::error_code ignored;
        fs::remove_all(runtime_, ignored);
    }
}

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
