#pragma once

#include <QString>

#include <functional>

// What the session's keep-alive and sign-out need of the files open for editing. The edit
// monitor registers these with the session; without it there are no monitors.
struct EditMonitorHooks {
    std::function<int()> activeMonitorCount;
    std::function<bool()> hasPendingSaves;
    // The keep-alive's two passes: saves waiting for the server, then finished edits.
    std::function<void()> runPendingSavePass;
    std::function<void()> runFinishedFilesPass;
    // What the status line says while saves wait (empty: the quota text).
    std::function<QString()> waitingText;
};
