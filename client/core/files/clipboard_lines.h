#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The lines that carry a copied or cut selection from one window to another: on the
// clipboard under our own formats and, for copies, in "copy.dat" of the cache folder.
//
//   copy: "<base>/<name>=D" per folder, "<base>/<name>=F" per file and "basedir=<base>",
//         all sorted together without regard to case; "//" stays as the server wrote it.
//   cut:  "basedir=<base>" first, then "<base>/<name>=F" per entry (folders too) in
//         selection order, with every "//" made "/".

// Clipboard formats only our windows write and read.
inline const QString kCopyMimeType = QStringLiteral("application/x-quorix-clipboard-copy");
inline const QString kCutMimeType = QStringLiteral("application/x-quorix-clipboard-cut");
// The local socket name of the window that put the selection there (paste-done notices).
inline const QString kOwnerMimeType = QStringLiteral("application/x-quorix-clipboard-owner");
// Offered by drags out of our file lists: a window of ours that takes the drop asks for
// it, the dragging window then copies the selection (copy.dat) and answers with its
// socket name. Other programs do not know it and ask for text/uri-list instead.
inline const QString kWindowDragMimeType = QStringLiteral("application/x-quorix-window-drag");
// The file managers' copied files: "copy" or "cut", then one URI a line.
inline const QString kCopiedFilesMimeType = QStringLiteral("x-special/gnome-copied-files");
inline const QString kUriListMimeType = QStringLiteral("text/uri-list");

inline const QString kBaseLinePrefix = QStringLiteral("basedir=");

struct ClipboardEntry {
    QString name;
    bool folder = false;
};

QStringList CopyFormatLines(const QString &base, const QList<ClipboardEntry> &entries);
QStringList CutFormatLines(const QString &base, const QList<ClipboardEntry> &entries);
// The case-insensitive order both copy lines and copy.dat are written in.
void SortClipboardLines(QStringList &lines);

// Each line ended by CR LF.
QByteArray EncodeClipboardLines(const QStringList &lines);
// Lines ended by CR LF or LF, up to a zero byte if any; empty lines are dropped.
QStringList DecodeClipboardLines(const QByteArray &bytes);

// The base folder named by the first "basedir=" line; empty when there is none.
QString ClipboardBase(const QStringList &lines);

struct ClipboardEntryLine {
    QString path;
    bool folder = false;
};
// An entry line's path and kind; nothing for the base line or a line without "=D"/"=F".
std::optional<ClipboardEntryLine> ParseEntryLine(const QString &line);

// A full remote path as the cut marks hold it: folder, "/", name, every "//" made "/".
QString CutMarkPath(const QString &folder, const QString &name);

// Where a copied entry lands: the paste folder, "/", the entry path without the base,
// every "//" made "/". `lastComponent` replaces the entry's last component when given.
QString CopyTarget(const QString &pasteFolder, const QString &base, const QString &entryPath,
                   const QString &lastComponent = {});
// Where a cut entry lands: the paste folder, "/", the entry's last component.
QString CutTarget(const QString &pasteFolder, const QString &entryPath);

// The n-th free-name candidate of a copy into its own folder (n from 1): "<copyof> <name>",
// then "<copyofparam n> <name>" for n = 2, 3, ...
QString CopyOfName(const QString &displayName, int n);

// The local paths of a file manager's copied files (text/uri-list or the copied-files
// format); only local files count.
QStringList LocalPathsFromUriList(const QByteArray &uriList);
QStringList LocalPathsFromCopiedFiles(const QByteArray &copiedFiles);
