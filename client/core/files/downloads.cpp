/*
 * Fetches single files and whole trees over one session. DownloadItems walks the selection through
 * DownloadItem and DownloadEntry, which sends folders to DownloadFolder and files to Download;
 * DownloadFolder calls DownloadEntry again for its children. The walk moves the session's current
 * remote folder, so each level must return to where it began before the next name is used.
 * Cancellation is a flag on the session that each step tests, and failures collect in failures_
 * for one report at the end.
 */
#include "core/files/downloads.h"

#include "core/files/local_names.h"
#include "core/session/storage_session.h"
#include "core/util/log.h"
#include "core/util/message_box.h"
#include "core/util/process_services.h"
#include "core/util/tables.h"
#include "core/util/text_format.h"
#include "core/util/text_utils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

namespace {

// Undoes a step when the scope ends, however it ends.
template <typename Step> class AtExit {
public:
    explicit AtExit(Step step) : step_(std::move(step)) {}
    ~AtExit() { step_(); }
    // A copy would run the step a second time when it was destroyed.
    AtExit(const AtExit &) = delete;
    AtExit &operator=(const AtExit &) = delete;

private:
    Step step_;
};

} // namespace

FileDownloads::FileDownloads(StorageSession &session, QObject *parent) : QObject(parent), session_(session) {}

// With cache folder /c, process 4711 and number 3 this gives /c/4711_3. TemporaryDownloadFolder
// puts the instance number in front, so the two kinds do not share a name even when they use the
// same number.
QString FileDownloads::OpenFolder(int number) const {
    return QStringLiteral("%1/%2_%3").arg(cacheFolder_).arg(QCoreApplication::applicationPid()).arg(number);
}

QString FileDownloads::TemporaryDownloadFolder() const {
    return QStringLiteral("%1/%2_%3_%4")
        .arg(cacheFolder_)
        .arg(InstanceNumber())
        .arg(QCoreApplication::applicationPid())
        .arg(downloadNumber_);
}

bool FileDownloads::ProtectedDownload(const QString &remoteName, const QString &localPath, bool quiet) {
    return Download(remoteName, localPath, quiet, false);
}

bool FileDownloads::ProtectedDownloadGenerated(const QString &remoteName, const QString &localPath,
                                               bool quiet) {
    return Download(remoteName, localPath, quiet, true);
}

bool FileDownloads::Download(const QString &remoteName, const QString &localPath, bool quiet,
                             bool generated) {
    if (session_.Cancelled())
        return false;
    session_.EnsureConnected();
    const bool showProgress = !quiet;
    QMutexLocker monitorLock(&monitorLock_);
    // Declared after the lock and so destroyed before it: the path label is restored on every
    // return below while the transfer lock is still held.
    AtExit restoreLabel([this] { session_.UpdatePathLabel(); });

    const QString lastListed = session_.CurrentFolder();
    if (showProgress) {
        session_.ShowPathLabel(FormatText(GetText(QStringLiteral("downloading")),
                                          {TransferDisplayPath(lastListed, remoteName)}));
    }

    RequestResult sized;
    if (!generated) {
        session_.ClearRequestFolder();
        sized = session_.Size(CollapseSlashes(remoteName));
    } else if (session_.CheckConnection()) {
        sized = session_.Size(remoteName);
    }
    const qint64 size = sized.size;
    // A negative size means the file could not be found. Zero passes, so an empty file is still
    // fetched.
    if (size < 0) {
        failures_.Add(localPath, sized.Failure());
        Log(generated ? QStringLiteral("ProtectedDownload: File not found")
                      : QStringLiteral("ProtectedDownload: Remote file \"%1\" not found").arg(remoteName));
        if (generated)
            Log(QStringLiteral("Exception in ProtectedDownload"));
        return false;
    }

    // Only a quiet generated download leaves the controls alone; a quiet ordinary one still locks
    // them, though it shows no progress.
    const bool lockControls = !generated || !quiet;
    if (lockControls)
        session_.Announce().SetTransferring(true);
    if (showProgress)
        session_.Announce().StartTransfer();
    session_.SetTransferTotal(size);
    const RequestResult got =
        session_.Get(generated ? remoteName : CollapseSlashes(remoteName), localPath, size);
    if (lockControls)
        session_.Announce().SetTransferring(false);
    session_.Announce().EndActivity();
    // A transfer the user cancelled is logged below but not listed as a failure.
    if (!got.ok && !session_.Cancelled())
        failures_.Add(localPath, got.Failure());
    if (!got.ok) {
        Log(QStringLiteral("Download of \"%1\" failed: %2").arg(remoteName, got.Failure()));
        if (generated)
            Log(QStringLiteral("Exception in ProtectedDownload"));
    }
    return true;
}

bool FileDownloads::DownloadItems(QStringList &names, QString folder) {
    if (session_.MayStartOperation() != StorageSession::OperationGate::Now)
        return false;
    const QString remoteFolder = session_.GetCurrentFolder();
    if (folder.isEmpty())
        NextDownloadNumber();
    failures_.Clear();
    replaceAll_ = false;
    session_.SetBusy(true);
    bool completed = true;
    {
        // The inner block ends before the report, so the session is no longer busy and the listing
        // is refreshed by the time the user sees the failures.
        AtExit finish([this] {
            session_.SetBusy(false);
            session_.RefreshListing();
            session_.FreeSpaceCheck();
        });
        for (QString &name : names) {
            // Filled in on the first pass and then kept, so the whole selection lands in one
            // folder under the number taken above.
            if (folder.isEmpty())
                folder = TemporaryDownloadFolder();
            DownloadItem(name, folder);
            // Done for skipped and failed entries as well, so a path in the list does not prove
            // that the file exists.
            name = folder + QLatin1Char('/') + name;
            // Names are relative to the starting folder, so the session goes back there before the
            // next one.
            session_.ProtectedCD(remoteFolder);
        }
        session_.SetTransferTotal(0);
        session_.Announce().EndActivity();
        // The loop has no early exit: after a cancel the remaining entries return at once from
        // DownloadEntry. The flag is cleared here so that it does not stop the next operation.
        if (session_.Cancelled()) {
            session_.SetCancel(false);
            completed = false;
        }
    }
    failures_.Report();
    return completed;
}

void FileDownloads::DownloadItem(const QString &name, const QString &folder) {
    if (const std::optional<TFileFoundData> entry = session_.Listing().FindEntry(name))
        DownloadEntry(*entry, folder);
}

void FileDownloads::DownloadEntry(const TFileFoundData &entry, const QString &folder) {
    const QString &name = entry.Name();
    // Following "." or ".." would walk the same folder again or climb out of the selected tree.
    if (session_.Cancelled() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return;
    if (!IsDownloadableName(name))
        return;
    // mkpath also succeeds when the folder is already there, so repeating it for each entry does
    // no harm.
    if (!QDir().mkpath(folder)) {
        failures_.Add(folder + QLatin1Char('/') + name, QStringLiteral("Cannot create the folder ") + folder);
        return;
    }
    const QString localPath = folder + QLatin1Char('/') + name;
    if (entry.IsFolder())
        DownloadFolder(name, folder);
    else if (MayReplace(localPath))
        ProtectedDownload(name, localPath, false);
}

// Once replaceAll_ is set the disk is no longer checked. The answer holds across all folders of
// the operation, until DownloadItems resets it.
bool FileDownloads::MayReplace(const QString &localPath) {
    if (replaceAll_ || !QFileInfo::exists(localPath))
        return true;
    switch (ShowMessageByKey(QStringLiteral("download.confirmreplace"), MessageKind::Warning,
                             MessageButtons::YesNoYesToAll, QDir::toNativeSeparators(localPath))) {
    case MessageResult::YesToAll:
        replaceAll_ = true;
        return true;
    case MessageResult::Yes:
        return true;
    case MessageResult::No:
        return false;
    default:
        session_.SetCancel(true); // Esc: the rest of the download stops too
        return false;
    }
}

void FileDownloads::DownloadFolder(const QString &name, const QString &folder) {
    // The depth is 0 for a selected folder and grows by one per level, so 64 nested levels are
    // entered and the next one is logged and skipped.
    if (folderDepth_ >= kMaxFolderDepth) {
        Log(QStringLiteral("Download of \"%1\" stopped: folders nested deeper than %2")
                .arg(name)
                .arg(kMaxFolderDepth));
        return;
    }
    const QString remoteFolder = session_.GetCurrentFolder();
    if (const RequestResult entered = session_.ProtectedCD(remoteFolder + QLatin1Char('/') + name);
        !entered.ok) {
        // Listing the folder we are still in would download it into itself.
        if (!session_.Cancelled())
            failures_.Add(folder + QLatin1Char('/') + name, entered.Failure());
        return;
    }
    const QString localName = session_.Listing().DisplayName(name, true);
    // The display name is used locally only if it passes as a plain name; otherwise the server's
    // own name is kept.
    const QString localFolder = folder + QLatin1Char('/') + (IsPlainLocalName(localName) ? localName : name);
    if (!QDir().mkpath(localFolder)) {
        failures_.Add(localFolder, QStringLiteral("Cannot create the folder ") + localFolder);
        // The remote folder has been entered by now, so this early return must leave it too.
        session_.ProtectedCD(remoteFolder);
        return;
    }

    ++folderDepth_;
    // The list is a local value, so the loop is unaffected when nested folders are listed during
    // it.
    const QList<TFileFoundData> entries = session_.ListWalkedFolder();
    for (const TFileFoundData &entry : entries)
        DownloadEntry(entry, localFolder);
    --folderDepth_;

    // The caller may still be looping over siblings, whose names count from this parent folder.
    session_.ProtectedCD(remoteFolder);
}
