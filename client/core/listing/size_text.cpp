/*
 * Turns a byte count into text by picking the largest unit the size reaches.
 */
#include "core/listing/size_text.h"

#include "core/util/tables.h"

#include <QLocale>

namespace {

QString Scaled(qint64 size, qint64 unit, const char *unitKey) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // Both values become doubles before the division, so the fraction survives: 1536 bytes over
    // 1024 gives 1.50, where whole numbers would give 1.
    return locale.toString(double(size) / double(unit), 'f', 2) + GetText(QString::fromLatin1(unitKey));
}

} // namespace

QString FormatSize(qint64 size) {
    constexpr qint64 kibi = 1024;
    constexpr qint64 mebi = kibi * 1024;
    constexpr qint64 gibi = mebi * 1024;
    if (size < kibi)
        return QString::number(size) + GetText(QStringLiteral("bytes"));
    if (size < mebi)
        return Scaled(size, kibi, "kb");
    if (size < gibi)
        return Scaled(size, mebi, "MB");
    return Scaled(size, gibi, "GB");
}
