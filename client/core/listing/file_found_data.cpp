/*
 * Builds listing records, cutting the name to the length limit and splitting the size into two
 * parts that Size() joins again.
 */
#include "core/listing/file_found_data.h"

namespace {

QString CutName(const QString &name) {
    if (name.size() <= TFileFoundData::kMaxNameLength)
        return name;
    qsizetype length = TFileFoundData::kMaxNameLength;
    if (name.at(length - 1).isHighSurrogate())
        --length; // never leave half a character
    return name.left(length);
}

} // namespace

TFileFoundData::TFileFoundData(const QString &name, bool folder, qint64 size, TDateTime modified)
    : attributes_(folder ? kFolderAttribute : kFileAttribute), name_(CutName(name)), modified_(modified) {
    if (size < 0)
        size = 0;
    // 65536 bytes split into 1 and 1, which join as 1 * 65535 + 1.
    sizeHigh_ = quint64(size / kSizeSplit);
    sizeLow_ = quint32(size % kSizeSplit);
}

TFileFoundData TFileFoundData::ParentEntry() {
    TFileFoundData entry;
    entry.name_ = QStringLiteral("..");
    entry.alternateName_ = QStringLiteral("..");
    return entry;
}
