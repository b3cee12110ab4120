// libFuzzer target: a user's or machine's settings file of any content is either refused with
// a reason or gives every name of its entry lines a non-empty value.
#include "core/util/config_overrides.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    const std::optional<KeyTable> table = ParseConfigOverride(bytes, &error);
    if (!table) {
        if (error.isEmpty())
            __builtin_trap();
        return 0;
    }
    for (const QString &line : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
        const QString entry = line.trimmed();
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        if (equals < 0 || entry.startsWith(QLatin1Char('#')) || entry.startsWith(QLatin1Char(';')) ||
            entry.startsWith(QLatin1Char('[')))
            continue;
        const QString *value = table->Find(entry.left(equals).trimmed());
        if (value == nullptr || value->isEmpty() || value->size() > bytes.size())
            __builtin_trap();
    }
    return 0;
}
