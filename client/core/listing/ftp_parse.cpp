#include "core/listing/ftp_parse.h"

#include "core/util/clock.h"

#include <limits>

namespace {

// The line seen as characters that read as NUL past its end, so look-ahead never reads
// outside the text.
class Cursor {
public:
    explicit Cursor(QStringView text) : text_(text) {}
    QChar at(qsizetype i) const { return i >= 0 && i < text_.size() ? text_[i] : QChar(); }
    qsizetype size() const { return text_.size(); }
    QStringView from(qsizetype i) const { return i < text_.size() ? text_.mid(i) : QStringView(); }

    // Digits up to `stop` (or the end of the line); any other character gives -1.
    qint64 NumberUntil(qsizetype &i, QChar stop) const {
        qint64 value = 0;
        bool any = false;
        for (; i < text_.size() && text_[i] != stop; ++i) {
            const char16_t c = text_[i].unicode();
            // Checked before multiplying, so value never overflows. With 922337203685477580 read
            // so far, a 7 still fits as the largest qint64, while an 8 is refused.
            if (c < u'0' || c > u'9' || value > (std::numeric_limits<qint64>::max() - (c - u'0')) / 10) {
                // Moves on to `stop` even after a failure, so the caller finds the next field
                // where it would be after a valid number.
                while (i < text_.size() && text_[i] != stop)
                    ++i;
                return -1;
            }
            value = value * 10 + (c - u'0');
            any = true;
        }
        // An empty field is -1 too, which keeps it apart from a written 0.
        return any ? value : -1;
    }

    // Exactly `count` digits at i; -1 when one is missing.
    int Digits(qsizetype i, int count) const {
        int value = 0;
        for (int k = 0; k < count; ++k) {
            // Past the end this reads NUL, which is no digit, so a line cut short gives -1.
            const char16_t c = at(i + k).unicode();
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c - u'0');
        }
        return value;
    }

    void SkipToBlank(qsizetype &i) const {
        while (i < text_.size() && text_[i] != QLatin1Char(' '))
            ++i;
    }
    void SkipBlanks(qsizetype &i) const {
        while (i < text_.size() && text_[i] == QLatin1Char(' '))
            ++i;
    }

private:
    QStringView text_;
};

// 1 to 12 for "JAN" to "DEC" in any letter case; 0 otherwise.
int MonthNumber(QChar a, QChar b, QChar c) {
    static const char names[] = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";
    const char16_t x = a.toUpper().unicode(), y = b.toUpper().unicode(), z = c.toUpper().unicode();
    for (int m = 0; m < 12; ++m)
        if (x == names[3 * m] && y == names[3 * m + 1] && z == names[3 * m + 2])
            return m + 1;
    return 0;
}

struct DateParts {
    qint64 year = 0, month = 0, day = 0, hour = 0, minute = 0;
};

TDateTime ComputeTime(DateParts parts) {
    if (parts.year < 0 || parts.month < 0 || parts.day < 0 || parts.hour < 0 || parts.minute < 0)
        return 0;
    if (parts.year > 9999 || parts.month > 12 || parts.day > 31 || parts.hour > 23 || parts.minute > 59)
        return 0;
    if (parts.year == 0) {
        const QDate today = CurrentClock().Today();
        parts.year = today.month() < parts.month ? today.year() - 1 : today.year();
    }
    const QDate date(int(parts.year), int(parts.month), int(parts.day));
    if (!date.isValid())
        return 0;
    return EncodeDateTime(date, QTime(int(parts.hour), int(parts.minute)));
}

// Facts start after "+" or a comma, and a tab starts the name. "+s12,m86400,r,<tab>note" gives
// size 12, time 25570.0, a file, and the name "note". Facts with other letters are skipped.
bool ParseEplf(const Cursor &line, TFtpParse &result) {
    qsizetype i = 0;
    while (i < line.size()) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('\t')) {
            QStringView name = line.from(i + 1);
            const qsizetype cr = name.indexOf(QLatin1Char('\r'));
            result.name = (cr >= 0 ? name.left(cr) : name).toString();
            return true;
        }
        if (c != QLatin1Char(',') && c != QLatin1Char('+')) {
            ++i;
            continue;
        }
        const QChar fact = line.at(i + 1);
        // The comma before the tab holds no fact. Stepping onto the tab lets the next round read
        // the name instead of taking the tab for a fact letter.
        if (fact == QLatin1Char('\t')) {
            ++i;
            continue;
        }
        qsizetype value = i + 2;
        qsizetype end = value;
        while (end < line.size() && line.at(end) != QLatin1Char(',') && line.at(end) != QLatin1Char('\t'))
            ++end;
        if (fact == QLatin1Char('/')) {
            result.folder = true;
        } else if (fact == QLatin1Char('r')) {
            result.file = true;
        } else if (fact == QLatin1Char('s') || fact == QLatin1Char('m')) {
            // Needs a variable of its own, because Cursor keeps a view and not a copy. The NUL
            // given as stop makes the whole field count, so "12x" is unreadable.
            const QString digits = line.from(value).left(end - value).toString();
            qsizetype k = 0;
            const qint64 number = Cursor(digits).NumberUntil(k, QChar());
            if (fact == QLatin1Char('s'))
                result.size = number < 0 ? 0 : number;
            else if (number >= 0)
                result.modified = double(number) / 86400.0 + 25569.0;
        } else if (fact == QLatin1Char('i')) {
            result.id = line.from(value).left(end - value).toString();
        }
        i = end;
    }
    return false; // no tab: no name
}

// Takes one step of `state` per blank-separated field, whatever the column widths. In "-rw-r--r--
// 1 bob staff 120 Mar 5 14:30 a b" state 3 reads "staff" as -1, state 4 replaces that with 120 and
// then meets the month. Without a group, state 3 reads 120 itself and state 4 sees "Mar" at once.
bool ParseUnix(const Cursor &line, TFtpParse &result) {
    const QChar kind = line.at(0);
    result.folder = kind == QLatin1Char('d') || kind == QLatin1Char('l');
    result.file = kind == QLatin1Char('-') || kind == QLatin1Char('l');
    DateParts parts;
    int state = 1;
    for (qsizetype i = 1; i < line.size(); ++i) {
        // True at the first character of a field alone, so runs of blanks between columns do no
        // harm.
        if (line.at(i - 1) != QLatin1Char(' ') || line.at(i) == QLatin1Char(' '))
            continue;
        // Number reading advances this copy; the loop's own index must still visit each character
        // to find the next field.
        qsizetype k = i;
        switch (state) {
        case 1: // link count, or the word "folder" of servers that give no owner and group
            state = line.at(i) == QLatin1Char('f') && line.at(i + 6) == QLatin1Char(' ') ? 3 : 2;
            break;
        case 2: // owner
            state = 3;
            break;
        case 3: // group, or the size when there is no group
            result.size = line.NumberUntil(k, QLatin1Char(' '));
            state = 4;
            break;
        case 4: // size or month
            if (const int month = MonthNumber(line.at(i), line.at(i + 1), line.at(i + 2))) {
                parts.month = month;
                state = 5;
            } else {
                // The state stays at 4, so a group name of several words is passed over and the
                // last field before the month gives the size.
                result.size = line.NumberUntil(k, QLatin1Char(' '));
            }
            break;
        case 5:
            parts.day = line.NumberUntil(k, QLatin1Char(' '));
            state = 6;
            break;
        case 6:
            // The blank after the time or year is required, as a name has to follow. Hours may
            // have one digit or two, and a field of any other shape rejects the line.
            if (line.at(i + 1) == QLatin1Char(':') && line.at(i + 4) == QLatin1Char(' ')) {
                parts.hour = line.Digits(i, 1);
                parts.minute = line.Digits(i + 2, 2);
            } else if (line.at(i + 2) == QLatin1Char(':') && line.at(i + 5) == QLatin1Char(' ')) {
                parts.hour = line.Digits(i, 2);
                parts.minute = line.Digits(i + 3, 2);
            } else if (line.at(i + 4) == QLatin1Char(' ')) {
                parts.year = line.Digits(i, 4);
            } else {
                return false;
            }
            result.modified = ComputeTime(parts);
            state = 7;
            break;
        default:
            // Takes the rest of the line, so blanks inside a name survive.
            result.name = line.from(i).toString();
            // The size is still -1 when no field before the month was a number.
            if (result.size < 0)
                result.size = 0;
            return true;
        }
    }
    return false;
}

// "03-05-24  02:30PM  1200 a.txt" is read as month 3, day 5, year 2024, 14:30, size 1200 and name
// "a.txt". Each number read stops on its separator, which the code then steps over.
bool ParseMsDos(const Cursor &line, TFtpParse &result) {
    DateParts parts;
    qsizetype i = 0;
    parts.month = line.NumberUntil(i, QLatin1Char('-'));
    ++i;
    parts.day = line.NumberUntil(i, QLatin1Char('-'));
    ++i;
    parts.year = line.NumberUntil(i, QLatin1Char(' '));
    // Two-digit years count from 1980; servers that write four digits are taken as written.
    if (parts.year >= 0 && parts.year < 100) {
        // 24 becomes 1924 and then 2024; 80 stays 1980, and 79 becomes 2079.
        parts.year += 1900;
        if (parts.year < 1980)
            parts.year += 100;
    }
    line.SkipToBlank(i);
    line.SkipBlanks(i);
    parts.hour = line.NumberUntil(i, QLatin1Char(':'));
    parts.minute = line.Digits(i + 1, 2);
    // 12-hour clock: 12 AM is 0 h, 12 PM stays 12 h.
    const QChar half = line.at(i + 3).toUpper();
    // A 24-hour time has neither letter at this place and keeps its hour.
    if (half == QLatin1Char('P') && parts.hour >= 0 && parts.hour < 12)
        parts.hour += 12;
    else if (half == QLatin1Char('A') && parts.hour == 12)
        parts.hour = 0;
    line.SkipToBlank(i);
    line.SkipBlanks(i);
    if (line.at(i) == QLatin1Char('<')) {
        result.folder = true;
    } else {
        // A copy, so that `i` still stands on this field and the skipping below works alike for
        // folders and files.
        qsizetype k = i;
        const qint64 size = line.NumberUntil(k, QLatin1Char(' '));
        result.size = size < 0 ? 0 : size;
        result.file = true;
    }
    line.SkipToBlank(i);
    line.SkipBlanks(i);
    // Without a name there is no entry, so a line cut before it is refused.
    if (i >= line.size())
        return false;
    result.name = line.from(i).toString();
    result.modified = ComputeTime(parts);
    return true;
}

// The semicolon is what makes a line an entry here; the date may be missing and then gives time 0.
// The second field is skipped unread, so size stays 0.
bool ParseVms(const Cursor &line, QStringView text, TFtpParse &result) {
    const qsizetype semicolon = text.indexOf(QLatin1Char(';'));
    if (semicolon < 0)
        return false;
    // "DATA.DIR;1" becomes the folder "DATA", while "A.TXT;1" becomes the file "A.TXT". The match
    // is on capitals.
    if (semicolon >= 4 && text.mid(semicolon - 4, 4) == QLatin1String(".DIR")) {
        result.name = text.left(text.indexOf(QLatin1Char('.'))).toString();
        result.folder = true;
    } else {
        result.name = text.left(semicolon).toString();
        result.file = true;
    }
    DateParts parts;
    qsizetype i = 0;
    line.SkipToBlank(i);
    line.SkipBlanks(i);
    line.SkipToBlank(i);
    line.SkipBlanks(i);
    parts.day = line.NumberUntil(i, QLatin1Char('-'));
    parts.month = MonthNumber(line.at(i + 1), line.at(i + 2), line.at(i + 3));
    // Marks an unknown month as unreadable, like the other parts, so ComputeTime() gives 0.
    if (parts.month == 0)
        parts.month = -1;
    // From the first "-" of "5-MAR-2024" this lands on the "2". It may pass the end of a short
    // line, where the reads below find nothing and give -1.
    i += 5; // the month and the second "-"
    parts.year = line.NumberUntil(i, QLatin1Char(' '));
    line.SkipBlanks(i);
    parts.hour = line.NumberUntil(i, QLatin1Char(':'));
    parts.minute = line.Digits(i + 1, 2);
    result.modified = ComputeTime(parts);
    return true;
}

} // namespace

bool ParseListingLine(const QString &text, TFtpParse &result) {
    // Clears what an earlier attempt left, so a caller can retry with the same object.
    result = TFtpParse();
    if (text.size() < 2)
        return false;
    const Cursor line(text);
    const QChar first = text.at(0);
    switch (first.unicode()) {
    case u'+':
        return ParseEplf(line, result);
    case u'b':
    case u'c':
    case u'd':
    case u'l':
    case u'p':
    case u's':
    case u'-':
        return ParseUnix(line, result);
    default:
        break;
    }
    // The length test comes before at(2), since a line of two characters gets this far.
    if ((first == QLatin1Char('0') || first == QLatin1Char('1')) && text.size() > 2 &&
        text.at(1) >= QLatin1Char('0') && text.at(1) <= QLatin1Char('9') && text.at(2) == QLatin1Char('-'))
        return ParseMsDos(line, result);
    return ParseVms(line, text, result);
}
