#include "core/files/clipboard_paste.h"

#include "core/files/clipboard_lines.h"
#include "core/files/cut_marks.h"
#include "core/files/file_changes.h"
#include "core/files/paste_done_channel.h"
#include "core/files/replace_question.h"
#include "core/files/server_copy.h"
#include "core/files/uploads.h"
#include "core/session/storage_session.h"
#include "core/util/log.h"
#include "core/util/text_utils.h"

#include <QCoreApplication>

ClipboardPaste::ClipboardPaste(StorageSession &session, FileUploads &uploads, FileChanges &changes,
                               CutMarks &marks, QObject *parent)
    : QObject(parent), session_(session), uploads_(uploads), changes_(changes), marks_(marks) {}

bool ClipboardPaste::Paste(const ClipboardContent &content) {
    if (session_.MayStartOperation() != StorageSession::OperationGate::Now || session_.QuotaCheck() ||
        !session_.FreeSpaceCheck())
        return false;
    const QString owner = content.owner;
    if (content.IsEmpty())
        return false;
    session_.SetFileControlsEnabled(false);
    const QString pasteFolder = session_.GetCurrentFolder();
    session_.SetBusy(true);
    processed_ = 0;

    QList<ClipboardContent::Kind> done;
    for (const ClipboardContent::Kind kind : content.order) {
        if (done.contains(kind))
            continue; // a file manager lists its files under two formats
        done << kind;
        switch (kind) {
        case ClipboardContent::Kind::LocalFiles:
            PasteLocalFiles(content.localFiles, pasteFolder);
            break;
        case ClipboardContent::Kind::Copy:
            PasteCopy(content.copyLines, pasteFolder);
            break;
        case ClipboardContent::Kind::Cut:
            PasteCut(content.cutLines, pasteFolder);
            break;
        }
    }
    emit clipboardConsumed();

    marks_.Clear();
    session_.SetFileControlsEnabled(true);
    Log(QStringLiteral("Files processed: %1").arg(processed_));
    session_.SetTransferTotal(0);
    session_.ClearProgressBar();
    session_.SetBusy(false);
    session_.RefreshListing();
    if (!owner.isEmpty() && owner != ownName_)
        PasteDoneChannel::Notify(owner);
    return true;
}

void ClipboardPaste::PasteLocalFiles(const QStringList &paths, const QString &pasteFolder) {
    if (localFiles_) {
        QStringList files;
        for (const QString &path : paths)
            if (path.size() <= kMaxLocalPathLength)
                files << path;
        processed_ += int(files.size());
        localFiles_(files, pasteFolder);
        return;
    }
    uploads_.BeginOperation(pasteFolder);
    uploads_.SetReplaceAll(false);
    for (const QString &path : paths) {
        if (session_.Cancelled())
            break;
        if (path.size() > kMaxLocalPathLength)
            continue;
        session_.ProtectedCD(pasteFolder);
        uploads_.UploadPath(path);
        ++processed_;
    }
    uploads_.SetReplaceAll(false);
    session_.SetCancel(false);
    uploads_.ReportFailures();
}

void ClipboardPaste::PasteCopy(QStringList lines, const QString &pasteFolder) {
    const QString base = ClipboardBase(lines);
    session_.SetTransferTotal(qMax<qsizetype>(lines.size() - 1, 0));
    SortClipboardLines(lines);
    // Special folders of the home folder are named as the user reads them at the target.
    const bool fromHome = base == session_.HomeFolder();
    ServerCopy copier(session_);
    for (const QString &line : std::as_const(lines)) {
        if (session_.Cancelled())
            break;
        const std::optional<ClipboardEntryLine> entry = ParseEntryLine(line);
        if (!entry)
            continue;
        const QString name = LastPathPart(entry->path);
        const QString shownName = fromHome ? session_.Listing().DisplayName(name, true) : name;
        const QString target = CopyTarget(pasteFolder, base, entry->path, fromHome ? shownName : QString());
        // Compared without doubled slashes: the copy lines keep the server's spelling.
        const QString sourceFolder = CollapseSlashes(FolderPart(entry->path));
        const QString targetFolder = FolderPart(target);
        // Into the folder it came from, the copy takes a free name and replaces nothing;
        // elsewhere it keeps the server's name, and the entry of that name is asked about.
        const QString replaced = CopyTarget(pasteFolder, base, entry->path, QString());
        if (sourceFolder != targetFolder && !name.isEmpty() && RemoteEntryExists(session_, replaced) &&
            AskReplace(session_.HomeRelativePath(replaced), false) == ReplaceAnswer::No)
            continue;
        Log(QStringLiteral("copy on server: %1 to %2").arg(entry->path, target));
        const SiteReply copied = sourceFolder == targetFolder
                                     ? copier.CopyWithNewName(targetFolder, name, shownName).reply
                                     : copier.CopyOnServer(entry->path, targetFolder);
        Log(QStringLiteral("copy reply: ") + copied.text);
        ++processed_;
        session_.DrawProgress(processed_, session_.TransferTotal());
    }
    session_.ProtectedCD(pasteFolder);
}

void ClipboardPaste::PasteCut(const QStringList &lines, const QString &pasteFolder) {
    session_.SetTransferTotal(qMax<qsizetype>(lines.size() - 1, 0));
    bool replaceAll = false;
    for (const QString &line : lines) {
        if (session_.Cancelled())
            break;
        const std::optional<ClipboardEntryLine> entry = ParseEntryLine(line);
        if (!entry || entry->path.isEmpty())
            continue;
        const QString target = CutTarget(pasteFolder, entry->path);
        // Pasted where it was cut: nothing moves, and nothing would be replaced but itself.
        if (CollapseSlashes(target) == CollapseSlashes(entry->path))
            continue;
        if (!replaceAll && RemoteEntryExists(session_, target)) {
            const ReplaceAnswer answer = AskReplace(session_.HomeRelativePath(CollapseSlashes(target)), true);
            if (answer == ReplaceAnswer::No)
                continue;
            replaceAll = answer == ReplaceAnswer::YesToAll;
        }
        session_.ProtectedCD(pasteFolder);
        changes_.RenameEntry(entry->path, target);
        ++processed_;
        session_.DrawProgress(processed_, session_.TransferTotal());
        QCoreApplication::processEvents();
    }
    marks_.Clear();
    session_.ProtectedCD(pasteFolder);
}
