#pragma once

#include "core/util/date_time.h"

#include <QString>

// One listed remote file or folder, laid out like the find-data record the other parts
// of the client exchange: the size travels split by 65535 (not 65536; both sides use the
// same number), the name is at most 259 characters. The high part is 64 bits wide so every
// non-negative qint64 size splits and joins exactly.
class TFileFoundData {
public:
    static constexpr quint32 kFolderAttribute = 16;
    static constexpr quint32 kFileAttribute = 128;
    static constexpr qsizetype kMaxNameLength = 259;
    static constexpr qint64 kSizeSplit = 65535;

    TFileFoundData() = default;
    TFileFoundData(const QString &name, bool folder, qint64 size, TDateTime modified = 0);
    // The parent entry: name and alternate name "..", everything else 0.
    static TFileFoundData ParentEntry();

    QString Name() const { return name_; }
    QString AlternateName() const { return alternateName_; }
    bool IsFolder() const { return (attributes_ & kFolderAttribute) != 0; }
    qint64 Size() const { return qint64(sizeHigh_) * kSizeSplit + qint64(sizeLow_); }
    quint32 Attributes() const { return attributes_; }
    quint64 SizeHigh() const { return sizeHigh_; }
    quint32 SizeLow() const { return sizeLow_; }
    TDateTime Modified() const { return modified_; }

    // Flags the client adds from the folder's extension queries.
    bool shared = false;
    bool companyFolder = false;

private:
    quint32 attributes_ = 0;
    quint64 sizeHigh_ = 0;
    quint32 sizeLow_ = 0;
    QString name_;
    QString alternateName_;
    TDateTime modified_ = 0; // travels beside the record
};
