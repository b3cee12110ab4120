// libFuzzer target: a listing stream cut into pieces at arbitrary places, fed line by line
// the way the FTP component delivers it, through the pending-line join.
#include "core/listing/folder_listing.h"
#include "core/util/message_box.h"

#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // Without the text table the display texts are empty; that is no reason to stop.
    SetFatalHandler([] {});
    QLoggingCategory::setFilterRules(QStringLiteral("quorix.info=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FolderListing listing;
    listing.BeginListing(QStringLiteral("/home/demo/sub"), QStringLiteral("/home/demo"));
    // The first byte picks the collection mode; "\x01" in the text marks a cut between reads.
    if (size > 0) {
        listing.SetCollectionMode((data[0] & 1) != 0);
        ++data;
        --size;
    }
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QByteArray &piece : bytes.split('\n')) {
        for (const QByteArray &part : piece.split('\x01')) {
            QString line = QString::fromUtf8(part);
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            listing.OnListingLine(line);
            if (listing.PendingLine().size() > FolderListing::kMaxPendingLength)
                __builtin_trap();
        }
    }
    listing.AddParentEntryIfNeeded();
    for (const TFileFoundData &entry : listing.Entries()) {
        if (entry.Name().size() > TFileFoundData::kMaxNameLength || entry.Size() < 0)
            __builtin_trap();
        listing.DisplayName(entry.Name(), true);
    }
    return 0;
}
