/*
 * Each action on the screen becomes one or more runs of a command-line tool, started through Run
 * with the display names this object was built with. Window queries parse the tool's text output
 * into ScreenWindow values, and WaitForWindow repeats such a query until one is accepted or time
 * runs out. Typing, keys and screenshots switch to other tools when only a Wayland socket is set.
 * No state is kept between calls, so a window's position is only as fresh as the last query.
 */
#include "desktop.h"

#include "test_support.h"

#include <sstream>
#include <thread>

using namespace std::chrono_literals;

namespace guitest {

// True means the program ended with status 0. The output is handed over even on failure, so a
// caller may ignore the result and read what was printed.
bool Desktop::Run(std::vector<std::string> argv, std::string *out) const {
    const auto result = testsupport::RunProgram(std::move(argv), 20s,
                                                {{"DISPLAY", display_}, {"WAYLAND_DISPLAY", waylandSocket_}});
    if (out)
        *out = result.out;
    return result.status == 0;
}

std::vector<ScreenWindow> Desktop::VisibleWindows(int pid) const {
    std::string out;
    // The result is ignored on purpose: a search without a match fails and prints nothing, which
    // ends as an empty list.
    Run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}, &out);
    std::vector<ScreenWindow> windows;
    std::istringstream lines(out);
    // A window can close between the search and its geometry query; it is then left out.
    for (std::string id; std::getline(lines, id);)
        if (auto window = Window(id))
            windows.push_back(*window);
    return windows;
}

std::optional<ScreenWindow> Desktop::Window(const std::string &id) const {
    std::string out;
    if (!Run({"xdotool", "getwindowgeometry", "--shell", id}, &out))
        return std::nullopt;
    ScreenWindow window;
    window.id = id;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // The output has one KEY=value pair per line: "WIDTH=640" gives key "WIDTH" and value 640.
        // Other keys are skipped, and a missing one leaves its field at 0.
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        const int value = std::atoi(line.c_str() + equals + 1);
        if (key == "X")
            window.x = value;
        else if (key == "Y")
            window.y = value;
        else if (key == "WIDTH")
            window.width = value;
        else if (key == "HEIGHT")
            window.height = value;
    }
    return window;
}

std::optional<ScreenWindow> Desktop::WaitForWindow(int pid,
                                                   const std::function<bool(const ScreenWindow &)> &accept,
                                                   std::chrono::milliseconds limit) const {
    std::optional<ScreenWindow> found;
    // The wait's own result is not needed: after a timeout, found is still empty.
    testsupport::WaitUntil(
        [&] {
            for (const auto &window : VisibleWindows(pid))
                if (accept(window)) {
                    found = window;
                    return true;
                }
            return false;
        },
        limit, kWindowPollInterval);
    return found;
}

bool Desktop::Focus(const std::string &windowId) const {
    return Run({"xdotool", "windowfocus", "--sync", windowId});
}

bool Desktop::Raise(const std::string &windowId) const {
    return Run({"xdotool", "windowraise", windowId});
}

bool Desktop::Move(const std::string &windowId, int x, int y) const {
    return Run({"xdotool", "windowmove", "--sync", windowId, std::to_string(x), std::to_string(y)});
}

// Each wtype run brings a keyboard map of its own, and a window loses the first key that comes
// with a new map: a shift press and release go first, and a pause for the window to take the map.
bool Desktop::Key(const std::string &keys) const {
    if (WaylandOnly()) {
        // "ctrl+s": the modifiers held down around the last key.
        std::vector<std::string> modifiers;
        std::istringstream parts(keys);
        for (std::string part; std::getline(parts, part, '+');)
            modifiers.push_back(part);
        // The last part is the key, so keys must hold at least one part. "ctrl+shift+s" becomes -M
        // ctrl -M shift -k s -m ctrl -m shift.
        const std::string key = modifiers.back();
        modifiers.pop_back();
        std::vector<std::string> argv{"wtype", "-M", "shift", "-m", "shift", "-s", "200"};
        for (const auto &modifier : modifiers)
            argv.insert(argv.end(), {"-M", modifier});
        argv.insert(argv.end(), {"-k", key});
        for (const auto &modifier : modifiers)
            argv.insert(argv.end(), {"-m", modifier});
        return Run(argv);
    }
    return Run({"xdotool", "key", "--delay", "80", keys});
}

bool Desktop::Type(const std::string &text) const {
    if (WaylandOnly())
        return Run({"wtype", "-M", "shift", "-m", "shift", "-s", "200", "-d", "60", text});
    return Run({"xdotool", "type", "--delay", "60", text});
}

bool Desktop::Click(int x, int y, int count) const {
    return Run({"xdotool", "mousemove", "--sync", std::to_string(x + 1), std::to_string(y), "mousemove",
                "--sync", std::to_string(x), std::to_string(y), "click", "--repeat", std::to_string(count),
                "--delay", "120", "1"});
}

bool Desktop::RightClick(int x, int y) const {
    return Run({"xdotool", "mousemove", "--sync", std::to_string(x + 1), std::to_string(y), "mousemove",
                "--sync", std::to_string(x), std::to_string(y), "click", "3"});
}

bool Desktop::Drag(int fromX, int fromY, int toX, int toY) const {
    if (!Run({"xdotool", "mousemove", "--sync", std::to_string(fromX), std::to_string(fromY)}) ||
        !Run({"xdotool", "mousedown", "1"}))
        return false;
    // In steps, with pauses: both sides of a drag answer each position before the next.
    constexpr int kSteps = 12;
    bool moved = true;
    for (int step = 1; step <= kSteps && moved; ++step) {
        std::this_thread::sleep_for(150ms);
        // Multiplying before dividing keeps the rounding small and ends exactly on the target:
        // from 100 to 150, step 1 gives 100 + 50 / 12 = 104 and step 12 gives 150.
        moved = Run({"xdotool", "mousemove", std::to_string(fromX + (toX - fromX) * step / kSteps),
                     std::to_string(fromY + (toY - fromY) * step / kSteps)});
    }
    std::this_thread::sleep_for(300ms);
    // The release comes first in the condition, so the button is let go even when a move failed;
    // otherwise it would stay pressed for later actions.
    return Run({"xdotool", "mouseup", "1"}) && moved;
}

bool Desktop::Screenshot(const std::filesystem::path &png) const {
    if (WaylandOnly())
        return Run({"grim", png.string()});
    if (Run({"import", "-window", "root", png.string()}))
        return true;
    // A rootless X server (XWayland) keeps no picture of its root window: the windows are drawn
    // together instead.
    return Run(
        {"sh", (testsupport::SourceDir() / "tests" / "gui" / "compose_screen.sh").string(), png.string()});
}

} // namespace guitest
