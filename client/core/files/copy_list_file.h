#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// "copy.dat" in the cache folder: the lines of the last copy, shared by all windows on the
// machine. Every copy writes it; a window that takes a drop from another window reads and
// deletes it.
QString CopyListPath(const QString &cacheFolder);
bool WriteCopyList(const QString &cacheFolder, const QStringList &lines);
// The lines, and the file gone; nothing when there was no file.
std::optional<QStringList> TakeCopyList(const QString &cacheFolder);
