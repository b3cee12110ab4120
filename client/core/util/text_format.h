#pragma once

#include <QString>
#include <QVariantList>

// Fills the "%" places of a table text in order: "%s" a text, "%d" an integer, "%f" or
// "%.Nf" a number with N decimals (2 by default), "%%" a "%". Places without an argument
// become empty and other "%" sequences stay as they are, so no text of the table can make
// the formatting fail. Numbers use the locale's decimal separator.
QString FormatText(const QString &text, const QVariantList &arguments);
