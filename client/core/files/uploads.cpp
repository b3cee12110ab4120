#include "core/files/uploads.h"

#include "core/files/file_in_use.h"
#include "core/files/local_names.h"
#include "core/session/storage_session.h"
#include "core/util/log.h"
#include "core/util/message_box.h"
#include "core/util/tables.h"
#include "core/util/text_format.h"
#include "core/util/text_utils.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

QString SafeRemoteName(const QString &name) {
    QString safe = name;
    // The two steps build on each other: "a .. b" becomes "a .._b" and then "a_.._b". In "a..b" no
    // blank touches the dots, and the name stays as it is.
    safe.replace(QStringLiteral(".. "), QStringLiteral(".._"));
    safe.replace(QStringLiteral(" .."), QStringLiteral("_.."));
    return safe;
}

FileUploads::FileUploads(StorageSession &session, QObject *parent) : QObject(parent), session_(session) {}

// A "yes to all" or a stop from the last operation must not reach into this one. folderDepth_
// needs no reset, because UploadFolder lowers it again whenever it has raised it.
void FileUploads::BeginOperation(const QString &lastListedFolder) {
    lastListed_ = lastListedFolder;
    replaceAll_ = false;
    stopAll_ = false;
    failures_.Clear();
}

FileUploads::Question FileUploads::AskBeforeUpload(const QString &localPath, const QString &remotePath,
                                                   bool unattended) {
    const qint64 freeSpace = session_.ReadFreeSpace();
    const qint64 sizeKb = QFileInfo(localPath).size() / 1024;
    if (freeSpace != StorageSession::kNoNumber && session_.Quota() != StorageSession::kNoNumber &&
        sizeKb > freeSpace) {
        refusedForSpace_ = true;
        if (!tooLargeSaid_)
            ShowMessageByKey(QStringLiteral("filetoolarge"), MessageKind::Error, MessageButtons::Ok);
        return Question::Skip;
    }
    const qint64 remoteSize = session_.RemoteSize(CollapseSlashes(remotePath));
    const QString remoteName = LastPathPart(remotePath);
    if (!unattended && OpenForWritingElsewhere(localPath)) {
        ShowMessageByKey(QStringLiteral("openfile"), MessageKind::Error, MessageButtons::Ok, remoteName);
        return Question::Skip;
    }
    // SIZE answers 0 for an empty file: that one is replaced only when the user says so too.
    if (!replaceAll_ && remoteSize >= 0 && !unattended) {
        switch (AskByKeyDefaultNo(QStringLiteral("confirmreplace"), MessageKind::Warning,
                                  MessageButtons::YesNoYesToAll, remoteName)) {
        case MessageResult::Yes:
            break;
        case MessageResult::YesToAll:
            replaceAll_ = true;
            break;
        default:
            return Question::Skip;
        }
    }
    return Question::Go;
}

bool FileUploads::UploadFile(const QString &localPath, const QString &remotePath, bool unattended,
                             bool quiet) {
    refusedForSpace_ = false;
    if (session_.Cancelled() || !QFileInfo(localPath).isFile())
        return false;
    session_.EnsureConnected();
    if (AskBeforeUpload(localPath, remotePath, unattended) == Question::Skip)
        return false;

    // A caller that holds the busy flag for a whole drop or list keeps it: clearing it here
    // would let the keep-alive tick and another drop in between two files.
    const bool ownBusy = !session_.Busy();
    const QString remoteFolder = ParentPath(remotePath);
    QString rememberedFolder = session_.GetCurrentFolder();
    if (rememberedFolder.isEmpty())
        rememberedFolder = remoteFolder;
    session_.ProtectedCD(remoteFolder);
    bool ok = false;
    {
        const StorageSession::RequestLock lock = session_.LockRequests();
        if (ownBusy)
            session_.SetBusy(true);
        ok = Send(localPath, remotePath, !quiet);
    }
    session_.ProtectedCD(rememberedFolder);
    session_.UpdatePathLabel();
    if (ownBusy)
        session_.SetBusy(false);
    return ok;
}

bool FileUploads::Send(const QString &localPath, const QString &remotePath, bool showProgress) {
    if (showProgress) {
        session_.ShowPathLabel(
            FormatText(GetText(QStringLiteral("uploading")), {TransferDisplayPath(lastListed_, remotePath)}));
    }
    // Still free to read now? (A program may have started writing since the question.)
    if (OpenForWritingElsewhere(localPath)) {
        failures_.Add(localPath,
                      FormatMessage(GetMessageText(QStringLiteral("openfile")), LastPathPart(remotePath)));
        return false;
    }
    session_.Announce().SetTransferring(true);
    if (showProgress)
        session_.Announce().StartTransfer();
    session_.SetTransferTotal(QFileInfo(localPath).size());
    const RequestResult sent = session_.Put(localPath, CollapseSlashes(remotePath));
    session_.Announce().EndActivity();
    // Cut short, the upload failed; the rest of the drop stops too. Nothing is deleted: the
    // cut reached the server as a reset and ABOR, and the server keeps the file as it was,
    // so a delete would take the old file, not a part of the new one.
    const bool cancelled = session_.Cancelled();
    if (!sent.ok && !cancelled)
        failures_.Add(localPath, sent.Failure());
    if (cancelled)
        stopAll_ = true;
    session_.Announce().SetTransferring(false);
    return sent.ok && !cancelled && sent.code >= 200 && sent.code <= 299;
}

bool FileUploads::MakeRemoteFolder(const QString &name) {
    return session_.Mkd(CollapseSlashes(session_.GetCurrentFolder() + QLatin1Char('/') + name)).ok;
}

void FileUploads::UploadPath(const QString &localPath) {
    if (session_.Cancelled())
        return;
    const QFileInfo info(localPath);
    if (info.isDir()) {
        const QString before = session_.GetCurrentFolder();
        UploadFolder(localPath);
        session_.ProtectedCD(before);
        return;
    }
    if (!info.isFile()) {
        // Gone since it was chosen, or no file that can be read (a pipe, a device).
        failures_.Add(localPath, QStringLiteral("No readable file"));
        return;
    }
    const QString remoteName = SafeRemoteName(info.fileName());
    if (remoteName.isEmpty())
        return;
    // This is the attended path: the user may be asked, and progress is shown.
    UploadFile(localPath, lastListed_ + QLatin1Char('/') + remoteName, false, false);
}

void FileUploads::UploadFolder(const QString &localPath) {
    const QString name = QFileInfo(localPath).fileName();
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return;
    if (folderDepth_ >= kMaxFolderDepth) {
        Log(QStringLiteral("Upload of \"%1\" stopped: folders nested deeper than %2")
                .arg(localPath)
                .arg(kMaxFolderDepth));
        return;
    }
    // The folder is made and entered under the same safe name; a name the server changed
    // on the way in would leave the files outside it.
    const QString remoteName = SafeRemoteName(name);
    const ListingSnapshot savedListing = session_.Listing().SaveListing();
    MakeRemoteFolder(remoteName);
    const QString remembered = session_.GetCurrentFolder();
    session_.Listing().EmptyList();
    if (const RequestResult entered = session_.ProtectedCD(lastListed_ + QLatin1Char('/') + remoteName);
        !entered.ok) {
        // Uploading into the folder we are still in would mix the trees.
        if (!session_.Cancelled())
            failures_.Add(localPath, entered.Failure());
        session_.Listing().RestoreListing(savedListing);
        return;
    }
    const QString outerListed = lastListed_;
    lastListed_ = session_.RequestFolder();

    ++folderDepth_;
    const QFileInfoList entries = QDir(localPath).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i > 0 && stopAll_)
            break;
        // A link to a folder may lead back into the tree (copies without end) or out of it
        // (private files): only the files and folders that are really there go up.
        if (entries[i].isSymLink() && entries[i].isDir()) {
            Log(QStringLiteral("Upload of \"%1\" skipped: links to folders are not followed")
                    .arg(entries[i].filePath()));
            continue;
        }
        UploadPath(entries[i].filePath());
    }
    --folderDepth_;

    session_.Listing().EmptyList();
    session_.ProtectedCD(remembered);
    lastListed_ = session_.RequestFolder().isEmpty() ? outerListed : session_.RequestFolder();
}

void FileUploads::UploadList(QStringList localPaths) {
    if (localPaths.isEmpty() || session_.MayStartOperation() != StorageSession::OperationGate::Now)
        return;
    localPaths.sort(Qt::CaseInsensitive);
    BeginOperation(session_.GetCurrentFolder());
    session_.SetBusy(true);
    // The busy flag is held for the whole list, so each file keeps it.
    for (const QString &path : std::as_const(localPaths)) {
        if (session_.Cancelled())
            break;
        UploadPath(path);
    }
    session_.SetBusy(false);
    replaceAll_ = false;
    failures_.Report();
}

bool FileUploads::UploadText(const QString &text, const QString &fileName) {
    if (!IsPlainLocalName(fileName)) {
        Log(QStringLiteral("UploadText refused: \"%1\" is not a plain file name").arg(fileName));
        return false;
    }
    const QString localPath = cacheFolder_ + QLatin1Char('/') + fileName;
    // The text takes its place only with commit, so a failed write leaves no half-written file to
    // upload.
    QSaveFile file(localPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        Log(QStringLiteral("UploadText: cannot write \"%1\"").arg(localPath));
        return false;
    }
    // Unattended and quiet: an older file of that name in the home folder is replaced without a
    // question.
    return UploadFile(localPath, session_.HomeFolder() + QLatin1Char('/') + fileName, true, true);
}
