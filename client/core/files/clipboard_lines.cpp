/*
 * Converts a copied or cut selection to text lines and clipboard bytes, and back again. Writers
 * build lines from a base folder and entry names; readers find the base by its prefix and split
 * each entry line into path and kind. The target functions then work out where an entry lands in
 * the paste folder. Local file lists from file managers go through the same line decoder. Nothing
 * here keeps state or talks to the server.
 */
#include "core/files/clipboard_lines.h"

#include "core/util/tables.h"
#include "core/util/text_format.h"
#include "core/util/text_utils.h"

#include <QUrl>
#include <algorithm>

namespace {

QString EntryLine(const QString &base, const ClipboardEntry &entry, bool folderMark) {
    return base + QLatin1Char('/') + entry.name + (folderMark ? QStringLiteral("=D") : QStringLiteral("=F"));
}

bool IsListEntry(const QString &name) {
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..");
}

} // namespace

// The sort is stable, so lines that differ only in case keep their given order.
void SortClipboardLines(QStringList &lines) {
    std::stable_sort(lines.begin(), lines.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
}

QStringList CopyFormatLines(const QString &base, const QList<ClipboardEntry> &entries) {
    QStringList lines;
    for (const ClipboardEntry &entry : entries)
        if (IsListEntry(entry.name))
            lines << EntryLine(base, entry, entry.folder);
    // The base line is sorted in with the entries, so its place is not fixed: "/home/u/a=F" comes
    // before "basedir=/home/u".
    lines << kBaseLinePrefix + base;
    SortClipboardLines(lines);
    return lines;
}

QStringList CutFormatLines(const QString &base, const QList<ClipboardEntry> &entries) {
    QStringList lines{kBaseLinePrefix + base};
    for (const ClipboardEntry &entry : entries)
        if (IsListEntry(entry.name))
            lines << CollapseSlashes(EntryLine(base, entry, false));
    return lines;
}

QByteArray EncodeClipboardLines(const QStringList &lines) {
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

QStringList DecodeClipboardLines(const QByteArray &bytes) {
    const qsizetype end = bytes.indexOf('\0');
    const QString text = QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
    QStringList lines;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

QString ClipboardBase(const QStringList &lines) {
    for (const QString &line : lines)
        if (line.startsWith(kBaseLinePrefix))
            return line.mid(kBaseLinePrefix.size());
    return {};
}

std::optional<ClipboardEntryLine> ParseEntryLine(const QString &line) {
    // The mark is read from the end, so a name may itself hold "=": "/x/a=b=F" gives the path
    // "/x/a=b". A size of at least 3 leaves at least one character of path.
    if (line.startsWith(kBaseLinePrefix) || line.size() < 3 || line.at(line.size() - 2) != QLatin1Char('='))
        return std::nullopt;
    const QChar kind = line.back();
    if (kind != QLatin1Char('D') && kind != QLatin1Char('F'))
        return std::nullopt;
    return ClipboardEntryLine{line.chopped(2), kind == QLatin1Char('D')};
}

QString CutMarkPath(const QString &folder, const QString &name) {
    return CollapseSlashes(folder + QLatin1Char('/') + name);
}

QString CopyTarget(const QString &pasteFolder, const QString &base, const QString &entryPath,
                   const QString &lastComponent) {
    // For base "/home/u" and entry "/home/u/docs/a.txt", the part below is "/docs/a.txt"; pasted
    // into "/home/u/new" it becomes "/home/u/new/docs/a.txt". An entry outside the base keeps its
    // whole path below the paste folder.
    QString below = entryPath.startsWith(base) ? entryPath.mid(base.size()) : QLatin1Char('/') + entryPath;
    if (!lastComponent.isEmpty())
        below = FolderPart(below) + lastComponent;
    return CollapseSlashes(pasteFolder + QLatin1Char('/') + below);
}

// Doubled slashes are left in the result, so collapse them before comparing it with another path.
QString CutTarget(const QString &pasteFolder, const QString &entryPath) {
    return pasteFolder + QLatin1Char('/') + LastPathPart(entryPath);
}

QString CopyOfName(const QString &displayName, int n) {
    const QString prefix =
        n <= 1 ? GetText(QStringLiteral("copyof")) : FormatText(GetText(QStringLiteral("copyofparam")), {n});
    return prefix + QLatin1Char(' ') + displayName;
}

QStringList LocalPathsFromUriList(const QByteArray &uriList) {
    QStringList paths;
    for (const QString &line : DecodeClipboardLines(uriList)) {
        if (line.startsWith(QLatin1Char('#')))
            continue; // comments are allowed in a URI list
        const QUrl url(line.trimmed());
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths << url.toLocalFile();
    }
    return paths;
}

QStringList LocalPathsFromCopiedFiles(const QByteArray &copiedFiles) {
    QStringList lines = DecodeClipboardLines(copiedFiles);
    // The leading verb is dropped without being passed on, so callers get the same paths for
    // "copy" and "cut".
    if (!lines.isEmpty() &&
        (lines.first() == QStringLiteral("copy") || lines.first() == QStringLiteral("cut")))
        lines.removeFirst();
    return LocalPathsFromUriList(EncodeClipboardLines(lines));
}
