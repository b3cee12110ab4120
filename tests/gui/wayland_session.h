#pragma once

#include "test_support.h"

#include <memory>
#include <string>

namespace guitest {

// A headless Wayland session private to one test, of one of two kinds: GNOME's compositor
// (mutter, the distribution's default session) with XWayland, or a compositor without any X
// server (sway) whose screen and keyboard the Wayland tools grim and wtype reach. As root the
// compositor runs as the user nobody, as a desktop session never runs as root. Stopped with
// its owner.
class WaylandSession {
public:
    enum class Kind { WithXWayland, WaylandOnly };
    WaylandSession(Kind kind, int width, int height);
    ~WaylandSession();
    WaylandSession(const WaylandSession &) = delete;
    WaylandSession &operator=(const WaylandSession &) = delete;
    // False with `error` when the compositor cannot start here (not installed, or it ended).
    bool ok() const { return !waylandSocket_.empty(); }
    std::string error;

    const std::string &waylandSocket() const { return waylandSocket_; } // absolute path
    const std::string &xDisplay() const { return xDisplay_; }           // ":N" of its XWayland, if any
    const std::string &xAuthority() const { return xAuthority_; }       // the cookie file for it

private:
    void StartWithXWayland(const std::vector<std::string> &asUser, int width, int height);
    void StartWaylandOnly(const std::vector<std::string> &asUser, int width, int height);

    std::string runtime_;
    std::unique_ptr<testsupport::ChildProcess> compositor_;
    std::string waylandSocket_;
    std::string xDisplay_;
    std::string xAuthority_;
};

// As root, gives this process (and what it starts afterwards) a /tmp of its own. A display
// server picks the first X display number whose lock file in /tmp names no living process;
// inside a private process space every other server's lock looks stale and would be taken
// over. Returns false with the reason when not possible (then no private process space is
// used either, and the lock files are judged right).
bool EnterPrivateTemporaryFolder(std::string *error);

} // namespace guitest
