#include "core/util/text_utils.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

QString LastPathPart(const QString &path) {
    // With no slash lastIndexOf gives -1, so the start becomes 0 and the whole text is returned;
    // "a/b" starts at 2 and gives "b", "a/" gives an empty text.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString FolderPart(const QString &path) {
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString StripPrefix(const QString &prefix, const QString &text) {
    return text.startsWith(prefix) ? text.mid(prefix.size()) : text;
}

QString ParentPath(const QString &path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

QString TextAfter(const QString &marker, const QString &text) {
    const qsizetype at = text.indexOf(marker, 0, Qt::CaseInsensitive);
    return at < 0 ? QString() : text.mid(at + marker.size());
}

QString TextBefore(const QString &marker, const QString &text) {
    const qsizetype at = text.indexOf(marker, 0, Qt::CaseInsensitive);
    return at < 0 ? text : text.left(at);
}

QString TextBetween(const QString &start, const QString &end, const QString &text) {
    // A missing start gives an empty text, but a missing end gives everything after the start.
    return TextBefore(end, TextAfter(start, text));
}

QString FitText(const QString &text, const std::function<int(const QString &)> &measure, int width) {
    if (measure(text) <= width)
        return text;
    const QString dots = QStringLiteral("...");
    // Shortens by one character at a time and measures with the dots included, so the first
    // candidate that fits is also the longest.
    for (qsizetype length = text.size() - 1; length > 0; --length) {
        const QString candidate = text.left(length) + dots;
        if (measure(candidate) <= width)
            return candidate;
    }
    return dots;
}

namespace {

QString ElideWord(const QString &word, int maxChars) {
    const QString dots = QStringLiteral("...");
    if (word.size() <= maxChars || maxChars <= dots.size())
        return word;
    const qsizetype kept = maxChars - dots.size();
    qsizetype tail = kept / 2;
    qsizetype head = kept - tail;
    // Never half a character written as two UTF-16 units.
    if (word.at(head - 1).isHighSurrogate())
        --head;
    if (tail > 0 && word.at(word.size() - tail).isLowSurrogate())
        --tail;
    return word.left(head) + dots + word.mid(word.size() - tail);
}

} // namespace

QString ElideMiddle(const QString &text, int maxChars) {
    static const QRegularExpression word(QStringLiteral("\\S+"));
    QString shown;
    qsizetype done = 0;
    for (auto words = word.globalMatch(text); words.hasNext();) {
        const auto match = words.next();
        shown += text.mid(done, match.capturedStart() - done) + ElideWord(match.captured(), maxChars);
        done = match.capturedEnd();
    }
    return shown + text.mid(done);
}

bool IsDigit(QChar c) {
    // ASCII digits only, whereas QChar::isDigit also accepts the digits of other scripts.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsMp3Name(const QString &name) {
    const QString suffix = QFileInfo(name).suffix();
    return !suffix.isEmpty() && suffix.toLower() == QLatin1String("mp3");
}

QString CollapseSlashes(const QString &path) {
    QString result = path;
    result.replace(QStringLiteral("//"), QStringLiteral("/"));
    return result;
}

bool ForceLocalFolder(const QString &folder, QString *error) {
    // This must come before mkpath, which also succeeds for a folder that is already there. A
    // plain file of that name is refused here too.
    if (QFileInfo::exists(folder)) {
        *error = QStringLiteral("The folder \"%1\" exists already.").arg(folder);
        return false;
    }
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("The folder \"%1\" cannot be created.").arg(folder);
        return false;
    }
    return true;
}
