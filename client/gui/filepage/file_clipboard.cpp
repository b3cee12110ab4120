#include "gui/filepage/file_clipboard.h"

#include "core/files/copy_list_file.h"
#include "core/files/cut_marks.h"
#include "core/files/paste_done_channel.h"
#include "core/session/storage_session.h"
#include "core/util/log.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

FileClipboard::FileClipboard(StorageSession &session, CutMarks &marks, ClipboardPaste &paste,
                             PasteDoneChannel &channel, QObject *parent)
    : QObject(parent), session_(session), marks_(marks), paste_(paste), channel_(channel) {
    connect(&paste_, &ClipboardPaste::clipboardConsumed, this, &FileClipboard::EmptyClipboard);
}

FileClipboard::~FileClipboard() = default;

// Clearing gives up only a clipboard this process owns: another program's content is
// replaced by nothing instead. (Given up at once, the other program could not tell that
// someone took it.)
void FileClipboard::EmptyClipboard() {
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (clipboard->ownsClipboard())
        clipboard->clear();
    else
        clipboard->setMimeData(new QMimeData);
}

QString FileClipboard::OwnName() const {
    return channel_.Name();
}

// Names that the current listing does not contain are dropped without a message; the rest keep the
// order they were given in.
QList<ClipboardEntry> FileClipboard::EntriesOf(const QStringList &names) const {
    QList<ClipboardEntry> entries;
    for (const QString &name : names)
        if (const std::optional<TFileFoundData> entry = session_.Listing().FindEntry(name))
            entries.append({name, entry->IsFolder()});
    return entries;
}

void FileClipboard::Publish(const QString &format, const QStringList &lines) {
    auto *data = new QMimeData;
    data->setData(format, EncodeClipboardLines(lines));
    data->setData(kOwnerMimeType, channel_.Name().toUtf8());
    QGuiApplication::clipboard()->setMimeData(data);
}

void FileClipboard::Copy(const QStringList &names) {
    marks_.Clear();
    const QString base = session_.CurrentFolder();
    const QStringList lines = CopyFormatLines(base, EntriesOf(names));
    Log(QStringLiteral("copy clear"));
    WriteCopyList(cacheFolder_, lines);
    Publish(kCopyMimeType, lines);
}

void FileClipboard::Cut(const QStringList &names, bool logMarks) {
    const QString base = session_.CurrentFolder();
    marks_.Clear();
    const QList<ClipboardEntry> entries = EntriesOf(names);
    for (const ClipboardEntry &entry : entries) {
        if (entry.name == QStringLiteral(".") || entry.name == QStringLiteral(".."))
            continue;
        const QString path = CutMarkPath(base, entry.name);
        marks_.Add(path);
        if (logMarks)
            Log(QStringLiteral("marking ") + path + QStringLiteral(" as cut"));
    }
    marks_.ShowInList();
    Publish(kCutMimeType, CutFormatLines(base, entries));
    session_.RefreshListing();
}

ClipboardContent FileClipboard::ReadClipboard() const {
    ClipboardContent content;
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return content;
    // Read before the loop, because the test for a cut below compares the owner with this window's
    // name.
    content.owner = QString::fromUtf8(data->data(kOwnerMimeType));
    for (const QString &format : data->formats()) {
        if (format == kUriListMimeType || format == kCopiedFilesMimeType) {
            const QByteArray bytes = data->data(format);
            const QStringList paths =
                format == kUriListMimeType ? LocalPathsFromUriList(bytes) : LocalPathsFromCopiedFiles(bytes);
            // File managers often offer the same files in both formats. The first format that
            // yields a path wins, so two files offered twice still give two paths and one
            // LocalFiles step in the order.
            if (content.localFiles.isEmpty() && !paths.isEmpty()) {
                content.localFiles = paths;
                content.order << ClipboardContent::Kind::LocalFiles;
            }
        } else if (format == kCopyMimeType) {
            content.copyLines = DecodeClipboardLines(data->data(format));
            content.order << ClipboardContent::Kind::Copy;
        } else if (format == kCutMimeType && content.owner == OwnName()) {
            // Cut lines count only with this window's own name beside them, while copy lines are
            // taken whoever the owner is.
            content.cutLines = DecodeClipboardLines(data->data(format));
            content.order << ClipboardContent::Kind::Cut;
        }
    }
    return content;
}

// Looks at format names and, for a cut, the owner name, but decodes no lines or paths, which keeps
// the question cheap.
bool FileClipboard::PasteOffered() const {
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return false;
    for (const QString &format : data->formats()) {
        if (format == kUriListMimeType || format == kCopiedFilesMimeType || format == kCopyMimeType)
            return true;
        if (format == kCutMimeType)
            return QString::fromUtf8(data->data(kOwnerMimeType)) == OwnName();
    }
    return false;
}

bool FileClipboard::Paste() {
    return paste_.Paste(ReadClipboard());
}

void FileClipboard::DropFromAnotherWindow(const QString &folderEntry, const QString &owner) {
    Log(QStringLiteral("Drop from another window; clipboard owner: ") + owner);
    const std::optional<QStringList> lines = TakeCopyList(cacheFolder_);
    if (!lines)
        return;
    // On the clipboard too: a drop that can not be pasted now can be pasted later.
    Publish(kCopyMimeType, *lines);
    ClipboardContent content;
    content.order << ClipboardContent::Kind::Copy;
    content.copyLines = *lines;
    content.owner = OwnName();
    paste_.PasteDrop(content, folderEntry);
}
