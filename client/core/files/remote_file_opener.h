#pragma once

#include "core/files/file_opener.h"
#include "core/launch/launched_program.h"

#include <QObject>
#include <functional>
#include <memory>

class EditHandoff;
class FileDownloads;
class StorageSession;

// Opening a remote file in its local program: the server's edit lock (check, take), the
// download into a folder of its own, the launch, and then either the hand-over to an edit
// monitor (the lock stays) or the lock's release.
class RemoteFileOpener : public QObject, public FileOpener {
    Q_OBJECT
public:
    // Starts the program for a local file; the started process, or null when there is none.
    using Launcher = std::function<std::unique_ptr<LaunchedProgram>(const QString &localPath)>;

    RemoteFileOpener(StorageSession &session, FileDownloads &downloads, Launcher launcher,
                     QObject *parent = nullptr);

    // Without a hand-over every launched file has its lock released at once.
    void SetEditHandoff(EditHandoff *handoff) { handoff_ = handoff; }

    void OpenRemoteFile(const QString &name, const QString &lockName) override;
    void ReleaseLock(const QString &path);

    // The local copy of the last open (empty before the first).
    QString LastLocalPath() const { return lastLocalPath_; }

private:
    enum class LockState { Monitor, CopyOnly, Stop };
    LockState CheckLock(const QString &name, const QString &lockName);
    LockState TakeLock(const QString &name, const QString &lockName);
    // Releases the lock unless a watch of `remotePath` still edits the file: the server
    // holds a single lock for both.
    void ReleaseUnlessWatched(const QString &lockName, const QString &remotePath);

    StorageSession &session_;
    FileDownloads &downloads_;
    Launcher launcher_;
    EditHandoff *handoff_ = nullptr;
    QString lastLocalPath_;
};
