/*
 * Moves entries by renaming each to a path in the target folder, one request after another.
 * MoveOnto first picks the entries that may move and shows the guard all their old and new paths
 * together, so a refusal comes before anything has changed. Only then does it mark the session
 * busy and pass each rename to FileChanges; one that fails does not stop the rest.
 */
#include "core/files/entry_moves.h"

#include "core/files/file_changes.h"
#include "core/files/replace_question.h"
#include "core/listing/folder_listing.h"
#include "core/session/storage_session.h"
#include "core/util/text_utils.h"

EntryMoves::EntryMoves(StorageSession &session, FileChanges &changes, QObject *parent)
    : QObject(parent), session_(session), changes_(changes) {}

QString EntryMoves::TargetFolder(const QString &folder, const QString &target) {
    if (target != FolderListing::kParentName)
        return folder + QLatin1Char('/') + target;
    // From "/home/docs" this gives "/home"; from "/home" nothing is left before the slash, which
    // stands for the root.
    const QString parent = folder.left(folder.lastIndexOf(QLatin1Char('/')));
    return parent.isEmpty() ? QStringLiteral("/") : parent;
}

void EntryMoves::MoveOnto(const QStringList &names, const QString &target) {
    if (session_.MayStartOperation() != StorageSession::OperationGate::Now)
        return;
    const QString folder = session_.GetCurrentFolder();
    const QString targetFolder = TargetFolder(folder, target);
    QStringList movable;
    QStringList touched; // where each entry is and where it would go
    for (const QString &name : names) {
        if (session_.Listing().IsShared(name) || !FileChanges::IsPlainEntryName(name))
            continue;
        movable << name;
        touched << CollapseSlashes(folder + QLatin1Char('/') + name)
                << CollapseSlashes(targetFolder + QLatin1Char('/') + name);
    }
    if (guard_ && !touched.isEmpty() && guard_(touched))
        return;
    session_.SetBusy(true);
    bool replaceAll = false;
    for (const QString &name : std::as_const(movable)) {
        if (session_.Cancelled())
            break;
        const QString moved = targetFolder + QLatin1Char('/') + name;
        // The target folder may hold an entry of that name: RNTO would rename over it.
        if (!replaceAll && RemoteEntryExists(session_, moved)) {
            const ReplaceAnswer answer = AskReplace(session_.HomeRelativePath(CollapseSlashes(moved)), true);
            if (answer == ReplaceAnswer::No)
                continue;
            // A plain yes covers this entry only; yes to all also saves the remaining entries
            // their existence check.
            replaceAll = answer == ReplaceAnswer::YesToAll;
        }
        changes_.RenameEntry(folder + QLatin1Char('/') + name, moved);
    }
    // Reached after a cancel too, so entries moved before it show up in the new listing.
    session_.SetBusy(false);
    session_.RefreshListing();
    session_.FreeSpaceCheck();
}
