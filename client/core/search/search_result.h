#pragma once

#include "core/util/date_time.h"

#include <QByteArray>
#include <QList>
#include <QString>

// One match of a search, as the server's results file gives it.
struct TZpSearchResult {
    int type = 0; // read and kept; nothing uses it
    QString filename;
    QString path; // normalised: a file's folder, or the folder itself for a folder match
    qint64 size = 0;
    TDateTime date = 0; // server time; 0 when the file gave none
    bool isDirectory = false;
};

// A results file is read this far: a broken or hostile file must not fill the memory.
inline constexpr int kMaxSearchResults = 100000;
inline constexpr qint64 kMaxSearchResultsFileBytes = 64 * 1024 * 1024;

// "." and "" become "/", "./x" becomes "/x"; anything else stays.
QString NormaliseSearchPath(const QString &path);

// The matches of a results file (INI: section "general" with "count", then sections "0" to
// count - 1), at most kMaxSearchResults, in index order. The file comes from outside: a
// section that is missing, has no usable name, or holds control characters is skipped, a
// value that does not read is taken as empty or zero; each is logged. Names and paths are
// kept as written, blanks and quotes included.
QList<TZpSearchResult> ReadSearchResults(const QByteArray &text);
// The same from a local file (at most kMaxSearchResultsFileBytes of it); nothing when it
// cannot be read.
QList<TZpSearchResult> ReadSearchResultsFile(const QString &path);
