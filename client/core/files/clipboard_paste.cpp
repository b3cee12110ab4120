/*
 * Carries out a paste into the session's current remote folder. Paste checks that the session is
 * free and has room, asks the transfer guard about the remote paths involved, then hands the
 * content, kind by kind, to the step for local files, copies or cuts. The steps share processed_
 * and the session's cancel flag, transfer total and current folder, so they run one after another.
 * PasteDrop wraps Paste with a change of folder, and CutPastedElsewhere handles the notice that
 * Paste sends to the window owning the selection.
 */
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

ClipboardPaste::ClipboardPaste(StorageSession &session, FileUploads &uploads, FileChanges &changes,
                               CutMarks &marks, QObject *parent)
    : QObject(parent), session_(session), uploads_(uploads), changes_(changes), marks_(marks) {}

bool ClipboardPaste::Paste(const ClipboardContent &content) {
    // The checks come before any state is changed, so a refusal has no busy flag or announcement
    // to undo.
    if (session_.MayStartOperation() != StorageSession::OperationGate::Now || session_.QuotaCheck() ||
        !session_.FreeSpaceCheck())
        return false;
    // Copied before clipboardConsumed is emitted, so the notice at the end does not depend on what
    // a receiver does to the content.
    const QString owner = content.owner;
    if (content.IsEmpty())
        return false;
    const QString pasteFolder = session_.GetCurrentFolder();
    if (guard_) {
        const QStringList touched = TouchedPaths(content, pasteFolder);
        if (!touched.isEmpty() && guard_(touched))
            return false;
    }
    // There is no early return from here on: the transferring and busy states set here are reset
    // further down.
    session_.Announce().SetTransferring(true);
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
    // Emitted even when the user cancelled or declined a replacement; only a paste refused above
    // leaves the clipboard alone.
    emit clipboardConsumed();

    marks_.Clear();
    session_.Announce().SetTransferring(false);
    Log(QStringLiteral("Files processed: %1").arg(processed_));
    session_.SetTransferTotal(0);
    session_.Announce().EndActivity();
    session_.SetBusy(false);
    session_.RefreshListing();
    // This window needs no notice for its own content, as its marks are already cleared and its
    // listing refreshed above.
    if (!owner.isEmpty() && owner != ownName_)
        PasteDoneChannel::Notify(owner);
    return true;
}

// Works out targets the way PasteCopy and PasteCut do, so a change to their naming must be
// repeated here or the guard checks the wrong paths. With "/a/x" pasted into "/b", a copy adds the
// target "/b/x", while a cut adds both "/a/x" and "/b/x" because its source goes away. A cut
// pasted where it was adds nothing.
QStringList ClipboardPaste::TouchedPaths(const ClipboardContent &content, const QString &pasteFolder) const {
    QStringList paths;
    if (content.order.contains(ClipboardContent::Kind::Copy)) {
        const QString base = ClipboardBase(content.copyLines);
        const bool fromHome = base == session_.HomeFolder();
        for (const QString &line : content.copyLines) {
            const std::optional<ClipboardEntryLine> entry = ParseEntryLine(line);
            if (!entry)
                continue;
            const QString target = CopyTarget(pasteFolder, base, entry->path, QString());
            // Into its own folder a copy takes a free name: nothing there is replaced.
            if (FolderPart(target) == CollapseSlashes(FolderPart(entry->path)))
                continue;
            paths << CollapseSlashes(target);
            // An entry from the home folder may have a display name that differs from the
            // server's, so both spellings of the target are guarded.
            if (fromHome)
                paths << CollapseSlashes(
                    CopyTarget(pasteFolder, base, entry->path,
                               session_.Listing().DisplayName(LastPathPart(entry->path), true)));
        }
    }
    if (content.order.contains(ClipboardContent::Kind::Cut)) {
        for (const QString &line : content.cutLines) {
            const std::optional<ClipboardEntryLine> entry = ParseEntryLine(line);
            if (!entry || entry->path.isEmpty())
                continue;
            const QString target = CollapseSlashes(CutTarget(pasteFolder, entry->path));
            if (target != CollapseSlashes(entry->path))
                paths << CollapseSlashes(entry->path) << target;
        }
    }
    return paths;
}

// Paste takes its target from the session's current folder, so a drop onto a folder entry enters
// that folder first and returns afterwards. The second refresh is needed because Paste has just
// listed the entered folder instead of the one shown.
bool ClipboardPaste::PasteDrop(const ClipboardContent &content, const QString &folderEntry) {
    if (!session_.IsSignedIn() || !session_.WriteAllowed() || session_.QuotaCheck() ||
        !session_.FreeSpaceCheck())
        return false;
    QString shown;
    if (!folderEntry.isEmpty()) {
        shown = session_.GetCurrentFolder();
        // A folder that can not be entered takes nothing: the paste goes where the list is.
        if (!session_.ProtectedCD(shown + QLatin1Char('/') + folderEntry))
            shown.clear();
    }
    const bool ran = Paste(content);
    if (!shown.isEmpty()) {
        session_.ProtectedCD(shown);
        session_.RefreshListing();
    }
    session_.FreeSpaceCheck();
    return ran;
}

void ClipboardPaste::CutPastedElsewhere() {
    marks_.Clear();
    // The marks go in either case, but a listing must not cut into an operation already running on
    // the session.
    if (session_.MayStartOperation() == StorageSession::OperationGate::Now)
        session_.RefreshListing();
}

void ClipboardPaste::PasteLocalFiles(const QStringList &paths, const QString &pasteFolder) {
    if (localFiles_) {
        QStringList files;
        for (const QString &path : paths)
            if (path.size() <= kMaxLocalPathLength)
                files << path;
        // With a handler set, files count as processed when handed over, not when their upload
        // ends.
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
        // Set again for each path, so an upload starts from the paste folder wherever the one
        // before left the session.
        session_.ProtectedCD(pasteFolder);
        uploads_.UploadPath(path);
        ++processed_;
    }
    uploads_.SetReplaceAll(false);
    // A cancel ends this batch only; without the reset, a copy or cut later in the same content
    // would stop at its first line.
    session_.SetCancel(false);
    uploads_.ReportFailures();
}

void ClipboardPaste::PasteCopy(QStringList lines, const QString &pasteFolder) {
    const QString base = ClipboardBase(lines);
    // The base line is not an entry: four lines make a total of three, and an empty list stays at
    // zero.
    session_.SetTransferTotal(qMax<qsizetype>(lines.size() - 1, 0));
    SortClipboardLines(lines);
    // Special folders of the home folder are named as the user reads them at the target.
    const bool fromHome = base == session_.HomeFolder();
    ServerCopy copier(session_);
    for (const QString &line : std::as_const(lines)) {
        if (session_.Cancelled())
            break;
        // The base line yields no entry and is skipped here, wherever sorting has put it.
        const std::optional<ClipboardEntryLine> entry = ParseEntryLine(line);
        if (!entry)
            continue;
        const QString name = LastPathPart(entry->path);
        const QString shownName = fromHome ? session_.Listing().DisplayName(name, true) : name;
        // An empty last argument keeps the entry's own last component; "/a/x" with base "/a"
        // pasted into "/b" gives "/b/x".
        const QString target = CopyTarget(pasteFolder, base, entry->path, fromHome ? shownName : QString());
        // Compared without doubled slashes: the copy lines keep the server's spelling.
        const QString sourceFolder = CollapseSlashes(FolderPart(entry->path));
        const QString targetFolder = FolderPart(target);
        // Into the folder it came from, the copy takes a free name and replaces nothing;
        // elsewhere it keeps the server's name, and the entry of that name is asked about.
        const QString replaced = CopyTarget(pasteFolder, base, entry->path, QString());
        // The tests run from cheap to costly: the server is asked only for another folder, and the
        // user only if the name is taken there.
        if (sourceFolder != targetFolder && !name.isEmpty() && RemoteEntryExists(session_, replaced) &&
            AskReplace(session_.HomeRelativePath(replaced), false) == ReplaceAnswer::No)
            continue;
        Log(QStringLiteral("copy on server: %1 to %2").arg(entry->path, target));
        // CopyOnServer gets the folder, not the full target, so the entry keeps its server name.
        // The reply is only logged, and the loop goes on to the next line.
        const SiteReply copied = sourceFolder == targetFolder
                                     ? copier.CopyWithNewName(targetFolder, name, shownName).reply
                                     : copier.CopyOnServer(entry->path, targetFolder);
        Log(QStringLiteral("copy reply: ") + copied.text);
        ++processed_;
        session_.Announce().SetProgress(processed_, session_.TransferTotal());
    }
    session_.ProtectedCD(pasteFolder);
}

void ClipboardPaste::PasteCut(const QStringList &lines, const QString &pasteFolder) {
    session_.SetTransferTotal(qMax<qsizetype>(lines.size() - 1, 0));
    // Lives for one call, so a "yes to all" does not carry over to the next paste.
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
        // After "yes to all" the existence check is skipped too, sparing a lookup per entry; a
        // plain "yes" covers this entry alone.
        if (!replaceAll && RemoteEntryExists(session_, target)) {
            const ReplaceAnswer answer = AskReplace(session_.HomeRelativePath(CollapseSlashes(target)), true);
            if (answer == ReplaceAnswer::No)
                continue;
            replaceAll = answer == ReplaceAnswer::YesToAll;
        }
        session_.ProtectedCD(pasteFolder);
        changes_.RenameEntry(entry->path, target);
        ++processed_;
        session_.Announce().SetProgress(processed_, session_.TransferTotal());
    }
    // Cleared here as well as in Paste, since this step is public and can be called by itself.
    marks_.Clear();
    session_.ProtectedCD(pasteFolder);
}
