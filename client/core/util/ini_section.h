#pragma once

#include <QHash>
#include <QString>

// The values of one section of an INI text: names without letter case (lower-cased keys),
// the first occurrence counting, values trimmed and unquoted. Lines before any section
// header belong to the section "General". Read by hand because a general reader turns
// values with commas into lists and caches files by their time stamp.
QHash<QString, QString> ReadIniSection(const QString &text, const QString &section);
// The same from a file; nothing when it cannot be read.
QHash<QString, QString> ReadIniFileSection(const QString &path, const QString &section,
                                           bool *readable = nullptr);
