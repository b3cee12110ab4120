#pragma once

#include <QColor>
#include <QFont>
#include <QString>

// Fonts and colours named by the view table.

// The installed family for a table's font name: "Arial" becomes a metric-compatible
// family (Liberation Sans, else DejaVu Sans); other names stay as they are.
QString SkinFontFamily(const QString &tableName);

// Adds style bits to the font: 1 bold, 2 italic, 4 underline, 8 strike-out. Styles already
// set stay set.
void SetFontStyle(QFont &font, int bits);

// The font of prefix K: family K.font, point size K.fontsize, style bits K.fontstyle,
// applied over `base`. A missing family or a size below 1 keeps the base's.
QFont SkinFontOf(const QString &prefix, QFont base);

// A table colour value: $00BBGGRR (blue in the high byte).
QColor ColourFromTable(int value);
