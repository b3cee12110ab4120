// libFuzzer target: an INI text of any content (shortcut files of the open mode, the relay's
// and the client's settings) read for one section.
#include "core/util/ini_section.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const char *section : {"shortcut", "Internet Settings", "General"}) {
        const QHash<QString, QString> values = ReadIniSection(text, QString::fromLatin1(section));
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            // Names are lower-cased; a value is never longer than the text.
            if (it.key() != it.key().toLower() || it.value().size() > text.size())
                __builtin_trap();
        }
    }
    return 0;
}
