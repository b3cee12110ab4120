#pragma once

#include "core/launch/launched_program.h"

#include <QString>
#include <memory>

// Takes over a file opened for editing while the server's lock is held: it watches the
// program and saves changes back, and releases the lock when editing ends.
class EditHandoff {
public:
    virtual ~EditHandoff() = default;
    // `program` is running; `localPath` is the downloaded copy; `remotePath` the file on the
    // server. False when it cannot take the file over (the opener then releases the lock).
    virtual bool StartMonitor(std::unique_ptr<LaunchedProgram> program, const QString &localPath,
                              const QString &remotePath) = 0;
    // Whether a watch still edits `remotePath` and holds its lock: the lock stays then.
    virtual bool WatchesFile(const QString &remotePath) const = 0;
};
