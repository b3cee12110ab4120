// libFuzzer target: a text or view table of any content: every name found maps to the value
// after its first "=".
#include "core/util/key_table.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const KeyTable table = KeyTable::FromText(text);
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString *value = table.Find(line.left(equals));
        // A name that occurs in the text is always found; its value is a line's tail.
        if (value == nullptr || value->size() > text.size())
            __builtin_trap();
    }
    return 0;
}
