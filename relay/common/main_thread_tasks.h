#pragma once

#include <functional>

// Work that must run on the process's main thread (the credentials dialog: a widget
// toolkit lives on one thread). Other threads hand a task over and wait for it.
class MainThreadTasks {
public:
    using Task = std::function<void()>;

    // Runs `task` on the main thread and returns when it is done.
    static void RunAndWait(Task task);
    // Called from a task: once it is done the main thread runs `loop` (a toolkit's event
    // loop, which never returns) and later tasks reach it through `post`.
    static void HandOver(Task loop, std::function<void(Task)> post);
    // Serves the tasks; called once by the main thread, never returns.
    [[noreturn]] static void ServeForever();
};
