#include "core/files/remote_file_opener.h"

#include "core/files/downloads.h"
#include "core/files/edit_handoff.h"
#include "core/files/opened_copies.h"
#include "core/session/storage_session.h"
#include "core/util/log.h"
#include "core/util/message_box.h"

#include <QFileInfo>
#include <QMutexLocker>

namespace {

// Clears just the write bits, so read and execute rights stay as they were.
void MakeReadOnly(const QString &path) {
    QFile::setPermissions(path, QFile::permissions(path) & ~(QFile::WriteOwner | QFile::WriteUser |
                                                             QFile::WriteGroup | QFile::WriteOther));
}

} // namespace

RemoteFileOpener::RemoteFileOpener(StorageSession &session, FileDownloads &downloads, Launcher launcher,
                                   QObject *parent)
    : QObject(parent), session_(session), downloads_(downloads), launcher_(std::move(launcher)) {}

void RemoteFileOpener::ReleaseLock(const QString &path) {
    session_.SendSiteCommand(QStringLiteral("rellock"), path);
}

void RemoteFileOpener::ReleaseUnlessWatched(const QString &lockName, const QString &remotePath) {
    if (handoff_ && handoff_->WatchesFile(remotePath)) {
        Log(QStringLiteral("Lock of %1 kept: it is being edited").arg(remotePath));
        return;
    }
    ReleaseLock(lockName);
}

// Monitor here means only that nothing stands in the way; the lock is not held until TakeLock has
// also returned Monitor.
RemoteFileOpener::LockState RemoteFileOpener::CheckLock(const QString &name, const QString &lockName) {
    const SiteReply reply = session_.SendSiteCommand(QStringLiteral("chklock"), lockName);
    switch (reply.code) {
    case 201:
        return ShowMessageByKey(QStringLiteral("locked"), MessageKind::Warning, MessageButtons::OkCancel) ==
                       MessageResult::Ok
                   ? LockState::CopyOnly
                   : LockState::Stop;
    // The user is told but not asked: the open goes on with a read-only copy.
    case 450:
        ShowMessageByKey(QStringLiteral("readonly"), MessageKind::Warning, MessageButtons::Ok, name);
        return LockState::CopyOnly;
    case 451:
        ShowMessageByKey(QStringLiteral("dlg.streamonly.open"), MessageKind::Error, MessageButtons::Ok, name);
        return LockState::Stop;
    default:
        return LockState::Monitor;
    }
}

// Only a 2xx reply other than 201 ("locked by another session") holds the lock; no reply or
// an error leaves the file to be opened as a read-only copy.
RemoteFileOpener::LockState RemoteFileOpener::TakeLock(const QString &name, const QString &lockName) {
    const int code = session_.SendSiteCommand(QStringLiteral("acqlock"), lockName).code;
    // Tested before the range below, which would otherwise take 201 for a lock that is held.
    if (code == 201)
        return ShowMessageByKey(QStringLiteral("locked"), MessageKind::Warning, MessageButtons::OkCancel) ==
                       MessageResult::Ok
                   ? LockState::CopyOnly
                   : LockState::Stop;
    if (code >= 200 && code <= 299)
        return LockState::Monitor;
    ShowMessageByKey(QStringLiteral("readonly"), MessageKind::Warning, MessageButtons::Ok, name);
    return LockState::CopyOnly;
}

void RemoteFileOpener::OpenRemoteFile(const QString &name, const QString &lockName) {
    if (session_.MayStartOperation() != StorageSession::OperationGate::Now || session_.QuotaCheck())
        return;
    Log(QStringLiteral("executefile('%1', '%2')").arg(name, lockName));
    const SessionUpkeep::Pause pause = session_.PauseUpkeep();
    // The whole open is one operation: nothing else starts while its questions and requests
    // wait.
    session_.SetBusy(true);
    struct Restore {
        RemoteFileOpener &opener;
        ~Restore() {
            opener.session_.SetBusy(false);
            opener.session_.Announce().SetBusy(false);
        }
    } restore{*this};

    if (QFileInfo::exists(downloads_.CacheFolder() + QLatin1Char('/') + name) &&
        ShowMessageByKey(QStringLiteral("fileexists"), MessageKind::Warning, MessageButtons::YesNo, name) ==
            MessageResult::No)
        return;

    LockState lock = CheckLock(name, lockName);
    if (lock == LockState::Monitor)
        lock = TakeLock(name, lockName);
    if (lock == LockState::Stop)
        return;
    // Only a lock this session took is monitored and released.
    const bool monitor = lock == LockState::Monitor;

    const QString remoteFolder = session_.GetCurrentFolder();
    const QString remotePath = remoteFolder + QLatin1Char('/') + name;
    const QString folder = downloads_.OpenFolder(downloads_.NextDownloadNumber());
    downloads_.Failures().Clear();
    downloads_.DownloadItem(name, folder);
    if (session_.Cancelled()) {
        if (monitor && !session_.Ending())
            ReleaseUnlessWatched(lockName, remotePath);
        return;
    }

    const QString localPath = folder + QLatin1Char('/') + name;
    lastLocalPath_ = localPath;
    if (!QFileInfo(localPath).isFile()) {
        // The reason, when there is one, says what to do (make room on the disk, for one).
        if (downloads_.Failures().Count() > 0)
            downloads_.Failures().Report();
        else
            ShowMessageByKey(QStringLiteral("downloadfailed"), MessageKind::Error, MessageButtons::Ok);
    }

    session_.ShowStatusText(session_.GetQuotaString(-1));

    // Changes to a copy nobody saves back would be lost: it opens read-only, so the program
    // warns before saving into it.
    const bool saveBack = monitor && handoff_;
    if (!saveBack)
        MakeReadOnly(localPath);
    // Where a copy saved back came from, for the next sign-in should its save never go up.
    if (saveBack)
        NoteOpenedCopy(localPath, session_.UserName(), remoteFolder + QLatin1Char('/') + name);
    else
        NoteOpenedCopy(localPath);
    std::unique_ptr<LaunchedProgram> program =
        QFileInfo(localPath).isFile() && launcher_ ? launcher_(localPath) : nullptr;
    if (program && saveBack) {
        session_.Announce().SetBusy(false);
        QMutexLocker monitorLock(&downloads_.MonitorLock());
        if (handoff_->StartMonitor(std::move(program), localPath, remotePath))
            return;
        MakeReadOnly(localPath);
    }
    // A program nobody monitors keeps running on its own; only the lock goes.
    if (monitor)
        ReleaseUnlessWatched(lockName, remotePath);
}
