#include "relay/dialog/display_probe.h"

#include <QLibraryInfo>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

namespace {

std::string Environment(const char *name) {
    const char *value = std::getenv(name);
    return value != nullptr ? value : "";
}

bool XDisplayOpens() {
    if (Environment("DISPLAY").empty())
        return false;
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const bool opened = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return opened;
}

bool WaylandDisplayOpens() {
    std::string path = Environment("WAYLAND_DISPLAY");
    if (path.empty())
        return false;
    if (path[0] != '/') {
        const std::string runtime = Environment("XDG_RUNTIME_DIR");
        if (runtime.empty())
            return false;
        path = runtime + "/" + path;
    }
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool opened = connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    close(fd);
    return opened;
}

// Whether the toolkit has a plugin for the platform: asking for a missing one aborts too.
bool PluginInstalled(const std::string &platform) {
    std::vector<std::string> folders{QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString()};
    std::istringstream extra(Environment("QT_PLUGIN_PATH"));
    for (std::string folder; std::getline(extra, folder, ':');)
        folders.push_back(folder);
    std::error_code error;
    for (const std::string &folder : folders) {
        for (const auto &entry : std::filesystem::directory_iterator(folder + "/platforms", error)) {
            if (entry.path().filename().string().rfind("libq" + platform, 0) == 0)
                return true;
        }
    }
    return false;
}

bool Reachable(const std::string &platform) {
    if (platform == "offscreen" || platform.rfind("minimal", 0) == 0 || !PluginInstalled(platform))
        return false;
    if (platform == "xcb")
        return XDisplayOpens();
    if (platform.rfind("wayland", 0) == 0)
        return WaylandDisplayOpens();
    return true; // framebuffer and remote platforms need no display server
}

} // namespace

std::optional<std::string> ReachableDisplayPlatform() {
    std::vector<std::string> candidates;
    std::istringstream list(Environment("QT_QPA_PLATFORM"));
    for (std::string entry; std::getline(list, entry, ';');) {
        if (!entry.empty())
            candidates.push_back(entry);
    }
    if (candidates.empty())
        candidates = {"wayland", "xcb"};
    for (const std::string &candidate : candidates) {
        // "name:option=value" passes options to the platform; the name is what is checked.
        if (Reachable(candidate.substr(0, candidate.find(':'))))
            return candidate;
    }
    return std::nullopt;
}
