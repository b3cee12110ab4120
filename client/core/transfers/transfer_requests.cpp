/*
 * Turns the user's download and upload requests into queue entries, asking before files are
 * replaced, and follows the uploads to their end. Names and paths are checked one by one; those
 * that fail a check are passed over, and a dismissed question stops the rest but leaves what is
 * already queued. OnEnded ticks ended transfers off the drops they belong to and notes the folder
 * an upload went into. ListUploadedFolder then refreshes the listing, at once or when the session
 * becomes idle. Two further checks refuse actions on remote paths that a queued or running job
 * touches.
 */
#include "core/transfers/transfer_requests.h"

#include "core/files/file_in_use.h"
#include "core/files/local_names.h"
#include "core/files/upload_drop.h"
#include "core/files/uploads.h"
#include "core/session/storage_session.h"
#include "core/transfers/transfer_queue.h"
#include "core/util/message_box.h"
#include "core/util/text_utils.h"

#include <QDir>
#include <QFileInfo>

TransferRequests::TransferRequests(StorageSession &session, TransferQueue &queue, QObject *parent)
    : QObject(parent), session_(session), queue_(queue) {
    connect(&queue_, &TransferQueue::transferEnded, this, &TransferRequests::OnEnded);
    // Queued, so the refresh starts from the event loop and not inside the session's own signal.
    connect(&session_, &StorageSession::becameIdle, this, &TransferRequests::ListUploadedFolder,
            Qt::QueuedConnection);
}

bool TransferRequests::QueueDownloads(const QStringList &names, const QString &folder) {
    const QString remoteFolder = session_.CurrentFolder();
    bool replaceAll = false;
    for (const QString &name : names) {
        if (name == QStringLiteral(".") || name == QStringLiteral(".."))
            continue;
        const std::optional<TFileFoundData> entry = session_.Listing().FindEntry(name);
        if (!entry)
            continue;
        if (!IsDownloadableName(name))
            continue;
        // A folder takes the name the list shows for it.
        const QString shown = entry->IsFolder() ? session_.Listing().DisplayName(name, true) : name;
        // The shown name is used only if it can serve as a local file name; otherwise the entry's
        // name on the server is taken.
        const QString localName = IsPlainLocalName(shown) ? shown : name;
        const QString localPath = folder + QLatin1Char('/') + localName;
        // Only files are asked about: a folder is queued even when one of that name exists. Yes to
        // all holds for the rest of this call, not for the next one.
        if (!entry->IsFolder() && !replaceAll && QFileInfo::exists(localPath)) {
            switch (ShowMessageByKey(QStringLiteral("download.confirmreplace"), MessageKind::Warning,
                                     MessageButtons::YesNoYesToAll, QDir::toNativeSeparators(localPath))) {
            case MessageResult::YesToAll:
                replaceAll = true;
                break;
            case MessageResult::Yes:
                break;
            case MessageResult::No:
                continue;
            default:
                return false; // Esc: the rest is not queued either
            }
        }
        queue_.Download(CollapseSlashes(remoteFolder + QLatin1Char('/') + name), entry->IsFolder(),
                        entry->Size(), folder, localName);
    }
    return true;
}

bool TransferRequests::QueueUploads(QStringList localPaths, const QString &remoteFolder) {
    // Needed only for the call: these uploads belong to no drop, so nobody waits for their ids.
    QSet<quint64> queued;
    return Queue(std::move(localPaths), remoteFolder, queued);
}

bool TransferRequests::QueueDrop(const QStringList &localPaths, const QString &remoteFolder) {
    Drop drop;
    drop.startedAt = SecondsOfDay();
    const bool completed = Queue(localPaths, remoteFolder, drop.waiting);
    // A drop that queued nothing is not kept: no transfer's end would ever remove it.
    if (!drop.waiting.isEmpty())
        drops_.append(drop);
    return completed;
}

bool TransferRequests::Queue(QStringList localPaths, const QString &remoteFolder, QSet<quint64> &queued) {
    // Sorted, so that questions and transfers come in name order whatever order the paths arrived
    // in.
    localPaths.sort(Qt::CaseInsensitive);
    bool replaceAll = false;
    // Read once for the whole batch, and not at all when there is nothing to upload.
    const qint64 freeSpace = localPaths.isEmpty() ? StorageSession::kNoNumber : session_.ReadFreeSpace();
    for (const QString &path : std::as_const(localPaths)) {
        const QFileInfo info(path);
        const QString remoteName = SafeRemoteName(info.fileName());
        // Names that leave nothing usable for the server, and paths that are neither file nor
        // folder, are skipped without a message.
        if (remoteName.isEmpty() || (!info.isFile() && !info.isDir()))
            continue;
        if (info.isFile()) {
            // Checked only when both free space and quota are known. The file size is compared in
            // units of 1024 bytes, rounded down: 10,485,760 bytes count as 10240.
            if (freeSpace != StorageSession::kNoNumber && session_.Quota() != StorageSession::kNoNumber &&
                info.size() / 1024 > freeSpace) {
                ShowMessageByKey(QStringLiteral("filetoolarge"), MessageKind::Error, MessageButtons::Ok);
                continue;
            }
            if (OpenForWritingElsewhere(path)) {
                ShowMessageByKey(QStringLiteral("openfile"), MessageKind::Error, MessageButtons::Ok,
                                 remoteName);
                continue;
            }
            const qint64 remoteSize =
                session_.RemoteSize(CollapseSlashes(remoteFolder + QLatin1Char('/') + remoteName));
            // A negative size means there is no remote file to replace, so no question is asked; a
            // remote file of 0 bytes still counts as one.
            if (!replaceAll && remoteSize >= 0) {
                switch (AskByKeyDefaultNo(QStringLiteral("confirmreplace"), MessageKind::Warning,
                                          MessageButtons::YesNoYesToAll, remoteName)) {
                case MessageResult::Yes:
                    break;
                case MessageResult::YesToAll:
                    replaceAll = true;
                    break;
                case MessageResult::No:
                    continue;
                default:
                    return false;
                }
            }
        }
        // Folders come here without the size, in-use and replace checks above, which look at
        // single files.
        queued.insert(queue_.Upload(path, remoteFolder));
    }
    return true;
}

bool TransferRequests::AcceptsUploads() const {
    return session_.IsSignedIn() && session_.WriteAllowed();
}

bool TransferRequests::RefuseWhileTransferred(const QStringList &names) {
    for (const QString &name : names) {
        if (name == QStringLiteral(".."))
            continue;
        // One busy name is enough to refuse the whole action, and only the first one found is
        // reported.
        if (queue_.Touches(session_.RemotePathOf(name))) {
            ShowMessageByKey(QStringLiteral("transfer.entrybusy"), MessageKind::Warning, MessageButtons::Ok,
                             name);
            return true;
        }
    }
    return false;
}

bool TransferRequests::RefusePathsWhileTransferred(const QStringList &remotePaths) {
    for (const QString &path : remotePaths) {
        const QString transferred = queue_.TouchedBy(path);
        if (!transferred.isEmpty()) {
            // The message names the path being transferred, which may differ from the one asked
            // about, for instance a file inside a folder.
            ShowMessageByKey(QStringLiteral("transfer.entrybusy"), MessageKind::Warning, MessageButtons::Ok,
                             session_.HomeRelativePath(CollapseSlashes(transferred)));
            return true;
        }
    }
    return false;
}

void TransferRequests::OnEnded(const TransferRecord &record) {
    // Backwards, because a drop that is complete is removed from the list inside the loop.
    for (qsizetype i = drops_.size() - 1; i >= 0; --i) {
        Drop &drop = drops_[i];
        // The id is taken out of the set as it is looked up; a drop that does not hold it is left
        // alone.
        if (!drop.waiting.remove(record.id))
            continue;
        // A cancelled upload counts as failed too, and one such file silences the sound for its
        // whole drop.
        drop.failed |= record.state != TransferRecord::State::Finished;
        if (drop.waiting.isEmpty()) {
            // The sound says "done": a drop that lost files shows it in the list instead.
            if (!drop.failed && SecondsOfDay() - drop.startedAt > DropUploads::kSoundAfterSeconds && sound_)
                sound_();
            drops_.removeAt(i);
        }
    }
    // The shown folder got a new entry: listed again in place.
    if (record.direction == TransferRecord::Direction::Upload) {
        // Holds one folder only, that of the upload that ended last. It is noted for failed and
        // cancelled uploads as well.
        uploadedFolder_ = record.remoteFolder;
        ListUploadedFolder();
    }
}

void TransferRequests::ListUploadedFolder() {
    if (uploadedFolder_.isEmpty())
        return;
    // Both paths go through CollapseSlashes, so a doubled slash alone does not make the shown
    // folder look like another one.
    if (!session_.IsSignedIn() ||
        CollapseSlashes(uploadedFolder_) != CollapseSlashes(session_.CurrentFolder())) {
        uploadedFolder_.clear(); // the user went elsewhere: the folder is listed when entered
        return;
    }
    if (session_.MayStartOperation() != StorageSession::OperationGate::Now)
        return; // kept for becameIdle
    // Cleared before the refresh, because becameIdle calls this method again: a folder still noted
    // then would be listed once more.
    uploadedFolder_.clear();
    session_.RefreshListing();
}
