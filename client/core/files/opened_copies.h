#pragma once

#include <QString>
#include <QStringList>

// Copies opened from the storage live in folders of their own in the cache folder. Each such
// folder notes the size and modification time its copy had when it arrived, so the end of
// the program can tell a copy the user changed, and that never went back to the server,
// from one it may delete.

// Notes the copy at `localPath` as it is now, in its folder.
void NoteOpenedCopy(const QString &localPath);
// Whether the folder's noted copy is no longer as it arrived. A folder without a note holds
// no opened copy; a note that cannot be read counts as changed, since keeping loses nothing.
bool OpenedCopyChanged(const QString &openFolder);
// Deletes an opened copy whose editing has ended, with its note and its folder when that
// holds nothing else.
void RemoveOpenedCopy(const QString &localPath);
// Deletes the cache folder except the folders of changed copies, which stay (and are
// logged) so the user's edits survive. Returns the folders kept.
QStringList DeleteCacheFolderKeepingChangedCopies(const QString &cacheFolder);
