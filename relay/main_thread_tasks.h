#pragma once

#include <functional>

// Work that must run on the process's main thread (the credentials dialog: a widget
// toolkit lives on one thread). Other threads hand a task over and wait for it.
class MainThreadTasks {
public:
    // Runs `task` on the main thread and returns when it is done.
    static void RunAndWait(std::function<void()> task);
    // Serves the tasks; called once by the main thread, never returns.
    [[noreturn]] static void ServeForever();
};
