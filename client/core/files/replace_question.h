#pragma once

#include <QString>

class StorageSession;

// Before anything on the server is renamed, moved or copied over an entry: whether that
// entry is there, and what the user says to replacing it.
enum class ReplaceAnswer { Yes, No, YesToAll };

// Whether the server has an entry at `path`: SIZE answers for a file of any size, also an
// empty one, and for a folder (its access probe answers a number too). The shown list is
// not asked: another window or program may have put the entry there since.
bool RemoteEntryExists(StorageSession &session, const QString &path);

// Asks "confirmreplace" about the entry that would be replaced, named as the user reads
// it (`shownTarget`); Enter answers No, Esc or closing the question too.
ReplaceAnswer AskReplace(const QString &shownTarget, bool withYesToAll);
