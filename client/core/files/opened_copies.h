#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Copies opened from the storage live in folders of their own in the cache folder. Each such
// folder notes the size and modification time its copy had when it arrived, so the end of
// the program can tell a copy the user changed, and that never went back to the server,
// from one it may delete.

// Notes the copy at `localPath` as it is now, in its folder, with the account and remote path
// it came from (kept from the folder's earlier note when not given).
void NoteOpenedCopy(const QString &localPath, const QString &account = {}, const QString &remotePath = {});
// Whether the folder's noted copy is no longer as it arrived. A folder without a note holds
// no opened copy; a note that cannot be read counts as changed, since keeping loses nothing.
bool OpenedCopyChanged(const QString &openFolder);
// Deletes an opened copy whose editing has ended, with its note and its folder when that
// holds nothing else.
void RemoveOpenedCopy(const QString &localPath);
// Deletes the cache folder except the folders of changed copies and of copies a program
// still has open, which stay (and are logged) so the user's edits survive. Returns the
// folders kept.
QStringList DeleteCacheFolderKeepingChangedCopies(const QString &cacheFolder);

// A changed copy an earlier run kept, and where it came from.
struct KeptCopy {
    QString localPath;
    QString remotePath;
};
// The changed copies in the cache folder that came from `account`'s storage and that no
// program has open.
QList<KeptCopy> KeptCopiesOf(const QString &cacheFolder, const QString &account);
