/*
 * Turns view table entries into Qt fonts and colours. A font is built by laying family, size and
 * style, in turn, over a base font from the caller.
 */
#include "gui/skin/skin_fonts.h"

#include "core/util/tables.h"

#include <QFontDatabase>

QString SkinFontFamily(const QString &tableName) {
    if (tableName.compare(QStringLiteral("Arial"), Qt::CaseInsensitive) != 0)
        return tableName;
    const QStringList installed = QFontDatabase::families();
    // The first installed family wins, and the spelling given here is returned, whatever the case
    // of the installed name.
    for (const char *family : {"Arial", "Liberation Sans"}) {
        if (installed.contains(QLatin1String(family), Qt::CaseInsensitive))
            return QLatin1String(family);
    }
    return QStringLiteral("DejaVu Sans");
}

void SetFontStyle(QFont &font, int bits) {
    if (bits & 1)
        font.setBold(true);
    if (bits & 2)
        font.setItalic(true);
    if (bits & 4)
        font.setUnderline(true);
    if (bits & 8)
        font.setStrikeOut(true);
}

QFont SkinFontOf(const QString &prefix, QFont base) {
    // A value of blanks only counts as missing.
    const QString family = GetView(prefix + QStringLiteral(".font")).trimmed();
    if (!family.isEmpty())
        base.setFamily(SkinFontFamily(family));
    const int size = GetViewInt(prefix + QStringLiteral(".fontsize"));
    if (size > 0)
        base.setPointSize(size);
    SetFontStyle(base, GetViewInt(prefix + QStringLiteral(".fontstyle")));
    return base;
}

// Red is in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255. The top byte is ignored.
QColor ColourFromTable(int value) {
    const auto bits = static_cast<unsigned>(value);
    return QColor(bits & 0xFF, (bits >> 8) & 0xFF, (bits >> 16) & 0xFF);
}
