#pragma once

#include <QString>

// Names the server gives become local file names only as one plain name: not empty, not
// "." or "..", without "/", NUL, CR or LF. Anything else could write outside the target
// folder or make a name no one can type; it is refused and logged by the caller.
bool IsPlainLocalName(const QString &name);
// IsPlainLocalName for a download: a name refused is logged as a refused download.
bool IsDownloadableName(const QString &name);

// The path a status text shows for `path` seen from `folder`: the shared-folder marker read
// as its text, then the part after the folder (or the last component when the path lies
// elsewhere), without a leading "/".
QString TransferDisplayPath(const QString &folder, const QString &path);

// A name for the log: control characters shown as \xNN, so a hostile name cannot forge
// log lines.
QString PrintableName(const QString &name);
