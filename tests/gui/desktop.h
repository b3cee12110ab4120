#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace guitest {

struct ScreenWindow {
    std::string id;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// How often a wait for windows looks: each look starts xdotool once per window, and a window
// appears within a fraction of a second of this anyway.
inline constexpr std::chrono::milliseconds kWindowPollInterval{200};

// What a person does at an X display, through xdotool and ImageMagick: look for windows,
// type, press keys, click, take a picture of the screen. On a Wayland compositor with no X
// server (a Wayland socket and no display) it types with wtype and takes pictures with grim;
// there no program can list windows or move the pointer.
class Desktop {
public:
    explicit Desktop(std::string display, std::string waylandSocket = {})
        : display_(std::move(display)), waylandSocket_(std::move(waylandSocket)) {}
    const std::string &display() const { return display_; }

    std::vector<ScreenWindow> VisibleWindows(int pid) const;
    std::optional<ScreenWindow> Window(const std::string &id) const;
    // Polls until a visible window of the process passes `accept`.
    std::optional<ScreenWindow> WaitForWindow(int pid,
                                              const std::function<bool(const ScreenWindow &)> &accept,
                                              std::chrono::milliseconds limit) const;

    bool Focus(const std::string &windowId) const;
    bool Raise(const std::string &windowId) const;
    // Puts the window's top-left corner at the screen position (no window manager needed).
    bool Move(const std::string &windowId, int x, int y) const;
    bool Key(const std::string &keys) const;
    bool Type(const std::string &text) const;
    // The pointer comes to the point from a pixel aside, as a hand moves it: a press where the
    // pointer rests still, after the window under it closed, reaches no widget of the window
    // now under it.
    bool Click(int x, int y, int count = 1) const;
    bool RightClick(int x, int y) const;
    // Presses the left button at the first point, moves to the second and lets go there.
    bool Drag(int fromX, int fromY, int toX, int toY) const;
    bool Screenshot(const std::filesystem::path &png) const;

private:
    bool Run(std::vector<std::string> argv, std::string *out = nullptr) const;
    bool WaylandOnly() const { return display_.empty() && !waylandSocket_.empty(); }
    std::string display_;
    std::string waylandSocket_;
};

} // namespace guitest
