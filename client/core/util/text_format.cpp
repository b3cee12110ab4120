/*
 * One left-to-right pass copies ordinary characters and replaces each recognised place with the
 * next argument, so arguments are used strictly in order and surplus ones are ignored.
 */
#include "core/util/text_format.h"

#include <QLocale>

QString FormatText(const QString &text, const QVariantList &arguments) {
    QString result;
    result.reserve(text.size() + 32);
    int next = 0;
    const QLocale locale;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('%') || i + 1 >= text.size()) {
            result += c;
            continue;
        }
        if (text.at(i + 1) == QLatin1Char('%')) {
            result += QLatin1Char('%');
            ++i;
            continue;
        }
        // Optional ".N" precision, then the kind.
        qsizetype j = i + 1;
        int precision = -1;
        if (text.at(j) == QLatin1Char('.') && j + 1 < text.size() && text.at(j + 1).isDigit()) {
            precision = 0;
            ++j;
            // Stopping once the value reaches 100 keeps it from overflowing: "%.1234f" stops at
            // 123 with "4" as the kind, which no branch below accepts.
            while (j < text.size() && text.at(j).isDigit() && precision < 100)
                precision = precision * 10 + text.at(j++).digitValue();
        }
        if (j >= text.size()) {
            result += c;
            continue;
        }
        const QChar kind = text.at(j);
        const QVariant argument = next < arguments.size() ? arguments.at(next) : QVariant();
        if (kind == QLatin1Char('s') && precision < 0) {
            result += argument.toString();
        } else if (kind == QLatin1Char('d') && precision < 0) {
            // An invalid variant would convert to 0, so a missing argument is tested for here to
            // leave the place empty.
            if (argument.isValid())
                result += locale.toString(argument.toLongLong()).remove(locale.groupSeparator());
        } else if (kind == QLatin1Char('f')) {
            if (argument.isValid())
                result += locale.toString(argument.toDouble(), 'f', precision < 0 ? 2 : precision)
                              .remove(locale.groupSeparator());
        } else {
            // Only the "%" is copied and i stays put, so the characters after it are scanned again
            // and no argument is used up.
            result += c;
            continue;
        }
        ++next;
        i = j;
    }
    return result;
}
