/*
 * Checks whether a name may become a local file name, and prepares names and paths for display or
 * the log. IsDownloadableName sends a refused name through PrintableName, since it may hold the
 * very line breaks it was refused for.
 */
#include "core/files/local_names.h"

#include "core/listing/folder_listing.h"
#include "core/util/log.h"
#include "core/util/tables.h"
#include "core/util/text_utils.h"

bool IsPlainLocalName(const QString &name) {
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QChar(0) || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            return false;
    }
    return true;
}

QString TransferDisplayPath(const QString &folder, const QString &path) {
    const QString marker = FolderListing::kSharedFolderName;
    const QString shared = GetText(QStringLiteral("sharedfolder"));
    QString readableFolder = folder;
    QString readablePath = path;
    // Both strings get the same replacement, otherwise a folder containing the marker would no
    // longer be a prefix of its own path.
    readableFolder.replace(marker, shared);
    readablePath.replace(marker, shared);
    QString shown = !readableFolder.isEmpty() && readablePath.startsWith(readableFolder)
                        ? readablePath.mid(readableFolder.size())
                        : LastPathPart(readablePath);
    // Folder "/a" and path "/a/b.txt" leave "/b.txt" here, which becomes "b.txt".
    if (shown.startsWith(QLatin1Char('/')))
        shown.remove(0, 1);
    return shown;
}

QString PrintableName(const QString &name) {
    QString printable;
    for (const QChar c : name) {
        // Two hex digits, padded with zero: a line feed becomes \x0a.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            printable += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            printable += c;
    }
    return printable;
}

bool IsDownloadableName(const QString &name) {
    if (IsPlainLocalName(name))
        return true;
    Log(QStringLiteral("Download refused: \"%1\" is not a plain file name").arg(PrintableName(name)));
    return false;
}
