#include "core/search/search_result.h"

#include "core/util/log.h"

#include <QFile>
#include <QHash>

#include <climits>
#include <optional>

namespace {

// One log line per problem is enough to diagnose a broken file; a hostile one with a
// problem on every line must not flood the log.
constexpr int kMaxProblemLines = 10;

class ProblemLog {
public:
    void Add(const QString &text) {
        Add([&text] { return text; });
    }
    // The text is made only when it is logged: a hostile count names up to
    // kMaxSearchResults missing sections.
    template <typename MakeText> void Add(MakeText makeText) {
        if (++count_ <= kMaxProblemLines)
            Log(QStringLiteral("Search results: ") + makeText());
    }
    ~ProblemLog() {
        if (count_ > kMaxProblemLines)
            Log(QStringLiteral("Search results: %1 more problems not logged").arg(count_ - kMaxProblemLines));
    }

private:
    int count_ = 0;
};

using Section = QHash<QString, QString>;

// Any other value as an INI reader gives it: trimmed, one pair of surrounding quotes removed.
QString IniValue(QStringView raw) {
    QStringView value = raw.trimmed();
    // The size test keeps a lone quote from serving as both the opening and the closing one: it
    // stays as it is, while two quotes give an empty value.
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        value = value.mid(1, value.size() - 2);
    return value.toString();
}

// Names and paths are taken as the server wrote them, up to the line's end: blanks at
// either end and quotes are part of a name (" notes.txt" is not "notes.txt").
bool IsNameKey(const QString &key) {
    return key == QLatin1String("filename") || key == QLatin1String("path");
}

// The index a section name stands for; -1 for any other name.
int SectionIndex(QStringView name) {
    // Nine digits fit an int, so toInt cannot overflow below. Leading zeros are accepted: "007" is
    // the same section as "7".
    if (name.isEmpty() || name.size() > 9)
        return -1;
    // toInt alone would also take a sign, as in "+5"; only plain ASCII digits count as an index.
    for (const QChar c : name)
        if (c < u'0' || c > u'9')
            return -1;
    const int index = name.toInt();
    return index < kMaxSearchResults ? index : -1;
}

bool HasControlCharacters(const QString &text) {
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

// The "general" section and the match sections of the text, in one pass; the first
// occurrence of a key counts, as with the INI readers the server writes for.
struct IniSections {
    Section general;
    QHash<int, Section> matches;
};

IniSections SplitSections(const QString &text) {
    IniSections sections;
    Section *current = &sections.general; // lines before any header belong to "general"
    Section ignored;
    for (QStringView raw : QStringView(text).split(u'\n')) {
        if (raw.endsWith(u'\r'))
            raw.chop(1);
        const QStringView line = raw.trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QStringView name = line.mid(1, line.size() - 2).trimmed();
            const int index = SectionIndex(name);
            if (index >= 0)
                current = &sections.matches[index];
            else if (name.compare(QLatin1String("general"), Qt::CaseInsensitive) == 0)
                current = &sections.general;
            else
                current = &ignored;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0 || line.startsWith(u';') || current == &ignored)
            continue;
        const QString key = line.left(equals).trimmed().toString().toLower();
        if (!current->contains(key))
            current->insert(key, IsNameKey(key) ? raw.mid(raw.indexOf(u'=') + 1).toString()
                                                : IniValue(line.mid(equals + 1)));
    }
    return sections;
}

// A missing or empty value is 0 without a log line. Text such as "12x", a negative number or one
// too large for 64 bits is logged and also gives 0.
qint64 ReadNumber(const Section &section, const QString &key, int index, ProblemLog &problems) {
    const QString value = section.value(key);
    if (value.isEmpty())
        return 0;
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    if (!ok || number < 0) {
        problems.Add(QStringLiteral("section %1: \"%2\" is not a number; taken as 0").arg(index).arg(key));
        return 0;
    }
    return number;
}

// Tries a number first, where anything but 0 is true, then the words "true" and "false" in any
// letter case. Missing or empty is false without a log line.
bool ReadFlag(const Section &section, const QString &key, int index, ProblemLog &problems) {
    const QString value = section.value(key);
    if (value.isEmpty())
        return false;
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    if (ok)
        return number != 0;
    if (value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (value.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0)
        problems.Add(QStringLiteral("section %1: \"%2\" is not a flag; taken as false").arg(index).arg(key));
    return false;
}

std::optional<TZpSearchResult> ReadMatch(const Section &section, int index, ProblemLog &problems) {
    TZpSearchResult result;
    result.filename = section.value(QStringLiteral("filename"));
    const QString path = section.value(QStringLiteral("path"));
    // The name must be a single path component, hence no "/". An empty path is allowed and becomes
    // "/" below.
    if (result.filename.isEmpty() || result.filename.contains(u'/') ||
        HasControlCharacters(result.filename) || HasControlCharacters(path)) {
        problems.Add(QStringLiteral("section %1 skipped: no usable name or path").arg(index));
        return std::nullopt;
    }
    result.path = NormaliseSearchPath(path);
    // Capped before the cast to int: 3000000000 becomes INT_MAX instead of wrapping to a negative
    // type.
    result.type = int(qMin<qint64>(ReadNumber(section, QStringLiteral("type"), index, problems), INT_MAX));
    result.size = ReadNumber(section, QStringLiteral("size"), index, problems);
    result.isDirectory = ReadFlag(section, QStringLiteral("isdirectory"), index, problems);
    const QString date = section.value(QStringLiteral("date"));
    if (!date.isEmpty()) {
        result.date = ParseSearchDate(date);
        // 0 stands for "no date", so a failed parse keeps the match and loses only its date.
        if (result.date == 0)
            problems.Add(QStringLiteral("section %1: the date does not read; taken as none").arg(index));
    }
    return result;
}

} // namespace

QString NormaliseSearchPath(const QString &path) {
    if (path == QLatin1String("."))
        return QStringLiteral("/");
    if (path.startsWith(QLatin1String("./")))
        return QLatin1Char('/') + path.mid(2);
    if (path.isEmpty())
        return QStringLiteral("/");
    return path;
}

QList<TZpSearchResult> ReadSearchResults(const QByteArray &bytes) {
    ProblemLog problems;
    const IniSections sections = SplitSections(QString::fromUtf8(bytes));

    const QString countText = sections.general.value(QStringLiteral("count"));
    bool ok = countText.isEmpty();
    qint64 count = countText.isEmpty() ? 0 : countText.toLongLong(&ok);
    if (!ok || count < 0) {
        problems.Add(
            QStringLiteral("the count \"%1\" is not a number; no matches read").arg(countText.left(40)));
        count = 0;
    }
    if (count > kMaxSearchResults) {
        problems.Add(QStringLiteral("the count %1 is more than %2; only those are read")
                         .arg(count)
                         .arg(kMaxSearchResults));
        count = kMaxSearchResults;
    }

    QList<TZpSearchResult> results;
    results.reserve(qMin<qint64>(count, sections.matches.size()));
    for (int index = 0; index < count; ++index) {
        const auto section = sections.matches.constFind(index);
        if (section == sections.matches.cend()) {
            problems.Add([index] { return QStringLiteral("section %1 is missing").arg(index); });
            continue;
        }
        if (std::optional<TZpSearchResult> result = ReadMatch(*section, index, problems))
            results << std::move(*result);
    }
    return results;
}

QList<TZpSearchResult> ReadSearchResultsFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Log(QStringLiteral("Search results: cannot read \"%1\"").arg(path));
        return {};
    }
    const QByteArray bytes = file.read(kMaxSearchResultsFileBytes);
    // Bytes beyond the limit leave the file short of its end. The part already read is still
    // parsed.
    if (!file.atEnd())
        Log(QStringLiteral("Search results: the file is longer than %1 bytes; the rest is not read")
                .arg(kMaxSearchResultsFileBytes));
    return ReadSearchResults(bytes);
}
