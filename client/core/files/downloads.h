#pragma once

#include "core/files/transfer_failures.h"

#include <QObject>
#include <QRecursiveMutex>
#include <QStringList>

class TFileFoundData;
class StorageSession;

// Fetching remote files to the local disk over the session's one connection: the single
// file primitive every caller shares (opens, thumbnails, search, the player's lists) and the
// recursive download of a selection into a local folder.
class FileDownloads : public QObject {
    Q_OBJECT
public:
    // Recursive downloads stop this deep: a server whose folders contain themselves (a link
    // loop) must not recurse without end.
    static constexpr int kMaxFolderDepth = 64;

    explicit FileDownloads(StorageSession &session, QObject *parent = nullptr);

    // The folder downloads and opens create their folders in (removed with the last window).
    void SetCacheFolder(const QString &folder) { cacheFolder_ = folder; }
    QString CacheFolder() const { return cacheFolder_; }

    // Fetches `remoteName` (relative to the current remote folder) into `localPath`. False
    // when nothing was attempted or the server has no such file; true once the transfer was
    // attempted (callers that need the file test that it exists: a failed transfer leaves
    // nothing behind).
    bool ProtectedDownload(const QString &remoteName, const QString &localPath, bool quiet);
    // The form for files the server makes on request: the size is asked only while the
    // connection is up, the name is sent as given, and a quiet call leaves the controls as
    // they are.
    bool ProtectedDownloadGenerated(const QString &remoteName, const QString &localPath, bool quiet);

    // Downloads the named entries of the current remote folder (folders with their trees)
    // into `folder`, or into a new temporary download folder when `folder` is empty. Each
    // name is replaced by its local path. False when the user cancelled or another operation
    // runs. Files that did not
    // arrive are reported once at the end.
    bool DownloadItems(QStringList &names, QString folder);
    // A file of the same name in the target folder is replaced only when the user says so
    // (Yes, or Yes to all for the rest of the operation); No skips it, Esc stops.
    void DownloadItem(const QString &name, const QString &folder);

    // The download number goes up once per open and once per download into a temporary folder.
    int NextDownloadNumber() { return ++downloadNumber_; }
    int DownloadNumber() const { return downloadNumber_; }
    // Each open gets a folder of its own: the process id (two clients share the cache folder)
    // and the open's number.
    QString OpenFolder(int number) const;
    QString TemporaryDownloadFolder() const;

    // The files that did not arrive since the last Clear (DownloadItems clears and reports
    // them itself).
    TransferFailures &Failures() { return failures_; }

    // Held for a whole transfer; edit monitors take it before they touch the session.
    QRecursiveMutex &MonitorLock() { return monitorLock_; }

private:
    bool Download(const QString &remoteName, const QString &localPath, bool quiet, bool generated);
    bool MayReplace(const QString &localPath);
    void DownloadEntry(const TFileFoundData &entry, const QString &folder);
    // The folder's tree is listed aside: the file list keeps showing the folder the user is in.
    void DownloadFolder(const QString &name, const QString &folder);

    StorageSession &session_;
    QRecursiveMutex monitorLock_;
    QString cacheFolder_;
    int downloadNumber_ = 0;
    TransferFailures failures_{TransferFailures::Direction::Download};
    int folderDepth_ = 0;
    bool replaceAll_ = false;
};
