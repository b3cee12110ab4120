/*
 * Converts between Qt dates and day counts, and reads two server text formats into them. Parsed
 * fields go through EncodeDateTime, and FromDateTime reverses it for display. The parsers return 0
 * for input they cannot read, which FormatServerTime shows as empty text when it arrives as the
 * server time.
 */
#include "core/util/date_time.h"

#include <QLocale>
#include <cmath>

namespace {

const qint64 epochJulianDay = QDate(1899, 12, 30).toJulianDay();
constexpr qint64 msPerDay = 24LL * 60 * 60 * 1000;

// Reads an unsigned decimal field of at most `maxDigits` digits at `pos`.
bool ReadField(const QString &text, qsizetype &pos, int maxDigits, int &value) {
    int digits = 0;
    value = 0;
    // isDigit also accepts digits of other scripts, which the subtraction of '0' would turn into
    // wrong numbers, hence the ASCII limit.
    while (pos < text.size() && digits < maxDigits && text.at(pos).isDigit() &&
           text.at(pos).unicode() < 128) {
        value = value * 10 + (text.at(pos).unicode() - '0');
        ++pos;
        ++digits;
    }
    return digits > 0;
}

const char *const monthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

} // namespace

TDateTime EncodeDateTime(const QDate &date, const QTime &time) {
    // 5 January 2004, 06:00 is 37991 whole days plus a quarter, so 37991.25.
    return static_cast<double>(date.toJulianDay() - epochJulianDay) +
           static_cast<double>(time.msecsSinceStartOfDay()) / msPerDay;
}

TDateTime ToDateTime(const QDateTime &moment) {
    return EncodeDateTime(moment.date(), moment.time());
}

QDateTime FromDateTime(TDateTime value) {
    // Rounding down keeps the time part positive before the epoch too: -0.25 is day -1 plus 18
    // hours.
    const double day = std::floor(value);
    qint64 ms = std::llround((value - day) * msPerDay);
    qint64 julian = epochJulianDay + static_cast<qint64>(day);
    // Rounding can reach a full 86400000 ms, which is no valid time of day; it becomes midnight of
    // the next day.
    if (ms >= msPerDay) {
        ms -= msPerDay;
        ++julian;
    }
    return QDateTime(QDate::fromJulianDay(julian), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

TDateTime TimeDifferenceFromSystim(const QString &reply, const QDateTime &now) {
    // Words 2 to 5 are cut at blanks; the minute is the rest after the fifth word.
    QStringList words;
    qsizetype pos = 0;
    for (int word = 0; word < 5; ++word) {
        const qsizetype blank = reply.indexOf(QLatin1Char(' '), pos);
        if (blank < 0)
            return 0;
        words << reply.mid(pos, blank - pos);
        pos = blank + 1;
    }
    words << reply.mid(pos).trimmed();
    int numbers[5];
    for (int i = 0; i < 5; ++i) {
        bool ok = false;
        // Word 0, the reply code, is skipped. "200 104 0 5 9 15" gives 5 January 2004, 09:15;
        // taken at 10:15 local time, the difference is 1/24. A doubled blank yields an empty word
        // and so 0.
        numbers[i] = words.at(i + 1).toInt(&ok);
        if (!ok)
            return 0;
    }
    const QDate date(numbers[0] + 1900, numbers[1] + 1, numbers[2]);
    const QTime time(numbers[3], numbers[4]);
    if (!date.isValid() || !time.isValid())
        return 0;
    return ToDateTime(now) - EncodeDateTime(date, time);
}

QString FormatServerTime(TDateTime difference, TDateTime serverTime) {
    if (serverTime == 0)
        return {};
    const QDateTime shown = FromDateTime(serverTime + difference);
    const QLocale locale;
    QString text = locale.toString(shown.date(), QLocale::ShortFormat);
    const QTime time = shown.time();
    // Seconds count here although the short format may leave them out, so 00:00:30 still shows a
    // time. Milliseconds do not count.
    if (time.hour() != 0 || time.minute() != 0 || time.second() != 0)
        text += QLatin1Char(' ') + locale.toString(QTime(time.hour(), time.minute()), QLocale::ShortFormat);
    return text;
}

TDateTime ParseSearchDate(const QString &input) {
    QString text = input;
    // Days below 10 are padded with a second blank, while the field loop expects exactly one
    // separator.
    text.replace(QStringLiteral("  "), QStringLiteral(" "));
    // Drops the weekday and its blank, leaving the month name in front.
    text.remove(0, 4);
    const QString name = text.left(3);
    int month = 0;
    for (int i = 0; i < 12; ++i)
        if (name.compare(QLatin1String(monthNames[i]), Qt::CaseInsensitive) == 0)
            month = i + 1;
    if (month == 0)
        return 0;
    // "Jan 5 09:15:00 2004" becomes "1 5 09:15:00 2004", so all the fields can be read as numbers.
    text.replace(text.indexOf(name), 3, QString::number(month));

    // Pattern "m dd hh:nn:ss yyyy"; fields never reached keep 30 December 1899, 00:00:00.
    struct Field {
        char separatorBefore; // 0 for the first field
        int maxDigits;
        int *target;
    };
    int m = 12, d = 30, h = 0, n = 0, s = 0, y = 1899;
    const Field fields[] = {{0, 2, &m}, {' ', 2, &d}, {' ', 2, &h}, {':', 2, &n}, {':', 2, &s}, {' ', 4, &y}};
    qsizetype pos = 0;
    for (const Field &field : fields) {
        // Text that ends early is accepted, also right after a separator: "1 5" gives 5 January
        // 1899. A wrong separator or a missing digit gives 0.
        if (pos >= text.size())
            break;
        if (field.separatorBefore) {
            if (text.at(pos) != QLatin1Char(field.separatorBefore))
                return 0;
            ++pos;
            if (pos >= text.size())
                break;
        }
        if (!ReadField(text, pos, field.maxDigits, *field.target))
            return 0;
    }
    const QDate date(y, m, d);
    const QTime time(h, n, s);
    if (!date.isValid() || !time.isValid())
        return 0;
    return EncodeDateTime(date, time);
}
