/*
 * Turns an installed application's desktop file into a command line that opens one local file.
 * ReadDesktopEntry builds on ReadKeyFile and undoes the string escapes of the Exec and TryExec
 * values; CommandForFile then has ExpandExec split Exec into words and fill in the field codes,
 * and swaps the program for its absolute path. The order matters: escapes go first, quoting
 * second, field codes last, so nothing in the file's path is read as an escape, a quote or a code.
 */
#include "core/launch/desktop_entry.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Entries and association lists are a few kilobytes; anything far larger is not one of them.
constexpr qint64 kMaxKeyFileSize = 1024 * 1024;

// The escapes of a string value: \s \n \t \r \\. Any other backslash stays for the Exec quoting.
QString UnescapeString(const QString &value) {
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != u'\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        const QChar next = value[i + 1];
        if (next == u's')
            text += u' ';
        else if (next == u'n')
            text += u'\n';
        else if (next == u't')
            text += u'\t';
        else if (next == u'r')
            text += u'\r';
        else if (next == u'\\')
            text += u'\\';
        else {
            // Only the backslash is kept here; the character after it is handled by the next
            // round. So \" comes out unchanged for SplitExecWords, while four backslashes come out
            // as two, which inside quotes stand for one.
            text += value[i];
            continue;
        }
        ++i;
    }
    return text;
}

struct ExecWord {
    QString text;
    bool quoted = false; // an empty quoted word is still an argument
};

// Splits at blanks outside double quotes; inside them a backslash escapes " ` $ and itself.
std::optional<QList<ExecWord>> SplitExecWords(const QString &exec) {
    QList<ExecWord> words;
    // Unset between words, set from a word's first character or opening quote on. This tells no
    // word at all, as in a run of blanks, from an empty one written as "".
    std::optional<ExecWord> word;
    bool inQuotes = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        const bool hasNext = i + 1 < exec.size();
        if (inQuotes) {
            if (c == u'"')
                inQuotes = false;
            else if (c == u'\\' && hasNext && QStringLiteral("\"`$\\").contains(exec[i + 1]))
                word->text += exec[++i];
            else
                word->text += c;
        } else if (c == u' ' || c == u'\t' || c == u'\n') {
            if (word)
                words << *word;
            word.reset();
        } else {
            if (!word)
                word = ExecWord{};
            // A quote in the middle of a word does not begin a new one, it only changes how the
            // next characters are read: a"b c"d gives the single word "ab cd".
            if (c == u'"') {
                inQuotes = true;
                word->quoted = true;
            } else if (c == u'\\' && hasNext) {
                word->text += exec[++i];
            } else {
                word->text += c;
            }
        }
    }
    if (inQuotes)
        return std::nullopt;
    if (word)
        words << *word;
    return words;
}

struct FieldCodeUse {
    bool anyCode = false;
    bool namesFile = false;
};

// Nothing for an unknown code or a lone "%" at the end.
std::optional<QString> ExpandFieldCodes(const QString &text, const QString &localPath, FieldCodeUse &use) {
    QString expanded;
    // Reads the template only, never what it has already put in, so a path containing "%f" is not
    // expanded again. Both characters of a "%%" are passed over, which makes "%%f" a literal "%f".
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'%') {
            expanded += text[i];
            continue;
        }
        if (i + 1 == text.size())
            return std::nullopt;
        const QChar code = text[++i];
        if (code == u'%') {
            expanded += u'%';
            continue;
        }
        if (QStringLiteral("fFuU").contains(code)) {
            expanded += localPath;
            use.namesFile = true;
        } else if (!QStringLiteral("ickdDnNvm").contains(code)) {
            return std::nullopt;
        }
        use.anyCode = true;
    }
    return expanded;
}

std::optional<QString> ResolveProgram(const QString &program) {
    const QString found = QStandardPaths::findExecutable(program);
    if (found.isEmpty())
        return std::nullopt;
    return QFileInfo(found).absoluteFilePath();
}

} // namespace

KeyFileGroups ReadKeyFile(const QString &path) {
    KeyFileGroups groups;
    QFile file(path);
    // An oversized or unreadable file gives the same empty result as one without keys.
    if (file.size() > kMaxKeyFileSize || !file.open(QIODevice::ReadOnly))
        return groups;
    QString group;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (const QString &rawLine : lines) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            // A header without its closing bracket clears the group, so the keys below it are
            // skipped until the next header instead of landing in the group before.
            group = line.endsWith(u']') ? line.mid(1, line.size() - 2) : QString();
            continue;
        }
        // Cuts at the first "=", so a value may hold more of them: Exec=app --x=1 has the key Exec
        // and the value "app --x=1".
        const qsizetype equals = line.indexOf(u'=');
        const QString key = line.left(equals).trimmed();
        if (group.isEmpty() || equals <= 0 || key.contains(u'['))
            continue;
        // The group is created by its first accepted key, so a header with no keys under it leaves
        // no group. A header that comes twice adds to the same group.
        QHash<QString, QString> &values = groups[group];
        if (!values.contains(key))
            values.insert(key, line.mid(equals + 1).trimmed());
    }
    return groups;
}

QStringList SplitListValue(const QString &value) {
    QStringList items;
    for (const QString &item : value.split(u';')) {
        if (!item.trimmed().isEmpty())
            items << item.trimmed();
    }
    return items;
}

std::optional<DesktopEntry> ReadDesktopEntry(const QString &path, const QString &id) {
    const KeyFileGroups groups = ReadKeyFile(path);
    const auto group = groups.constFind(QStringLiteral("Desktop Entry"));
    if (group == groups.constEnd())
        return std::nullopt;
    DesktopEntry entry;
    entry.id = id;
    entry.path = path;
    entry.type = group->value(QStringLiteral("Type"));
    entry.exec = UnescapeString(group->value(QStringLiteral("Exec")));
    entry.tryExec = UnescapeString(group->value(QStringLiteral("TryExec")));
    entry.hidden = group->value(QStringLiteral("Hidden")) == QLatin1String("true");
    entry.mimeTypes = SplitListValue(group->value(QStringLiteral("MimeType")));
    return entry;
}

std::optional<QStringList> ExpandExec(const QString &exec, const QString &localPath) {
    const std::optional<QList<ExecWord>> words = SplitExecWords(exec);
    if (!words || words->isEmpty())
        return std::nullopt;
    // With /tmp/a.txt, viewer "" --open=%f %i becomes viewer, an empty argument and
    // --open=/tmp/a.txt: the bare %i expands to nothing and its word goes. viewer %i names no
    // file, so the path is added at the end.
    QStringList arguments;
    bool namesFile = false;
    for (qsizetype n = 0; n < words->size(); ++n) {
        FieldCodeUse use;
        const std::optional<QString> text = ExpandFieldCodes(words->at(n).text, localPath, use);
        if (!text)
            return std::nullopt;
        // The program must be written out; a field code in its place would run the file itself.
        if (n == 0 && (use.anyCode || text->isEmpty()))
            return std::nullopt;
        namesFile = namesFile || use.namesFile;
        if (!text->isEmpty() || words->at(n).quoted)
            arguments << *text;
    }
    if (!namesFile)
        arguments << localPath;
    return arguments;
}

std::optional<QStringList> CommandForFile(const DesktopEntry &entry, const QString &localPath) {
    if (entry.hidden || entry.type != QLatin1String("Application"))
        return std::nullopt;
    if (!entry.tryExec.isEmpty() && !ResolveProgram(entry.tryExec))
        return std::nullopt;
    std::optional<QStringList> command = ExpandExec(entry.exec, localPath);
    if (!command)
        return std::nullopt;
    // ExpandExec has put a non-empty program in front, so first() has something to return.
    const std::optional<QString> program = ResolveProgram(command->first());
    if (!program)
        return std::nullopt;
    (*command)[0] = *program;
    return command;
}
