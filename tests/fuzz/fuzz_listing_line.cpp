// libFuzzer target: one listing line of any content through the parser.
#include "core/listing/ftp_parse.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString line = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    TFtpParse result;
    if (ParseListingLine(line, result)) {
        // An entry always has a name inside the line and no negative size.
        if (result.size < 0 || result.name.size() > line.size())
            __builtin_trap();
    }
    return 0;
}
