#pragma once

#include <atomic>

// Raised once by the exit routine and the main window's destruction, never lowered. Edit
// monitors test it before every step and stop at once when it is up.
inline std::atomic<bool> &ShutdownFlag() {
    static std::atomic<bool> flag{false};
    return flag;
}
