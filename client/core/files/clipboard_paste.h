#pragma once

#include "core/files/transferred_entry_guard.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>

class CutMarks;
class FileChanges;
class FileUploads;
class StorageSession;

// What a paste found on the clipboard, in the order the clipboard listed its formats.
struct ClipboardContent {
    enum class Kind { LocalFiles, Copy, Cut };
    QList<Kind> order;
    QStringList localFiles; // copied in a file manager
    QStringList copyLines;
    QStringList cutLines;
    QString owner; // the paste-done socket of the window that put it there; empty for others
    bool IsEmpty() const { return order.isEmpty(); }
};

// A paste into the current remote folder: local files are uploaded, copied entries are
// copied on the server, cut entries are moved there. The window that cut learns of it. No
// copy or move starts while a transfer works on a pasted entry or on the place it would go.
class ClipboardPaste : public QObject {
    Q_OBJECT
public:
    // Local paths longer than this are not file names a file manager hands over.
    static constexpr int kMaxLocalPathLength = 2048;

    ClipboardPaste(StorageSession &session, FileUploads &uploads, FileChanges &changes, CutMarks &marks,
                   QObject *parent = nullptr);

    // Where pasted local files go instead of being uploaded here: the window's transfers.
    void SetLocalFilesHandler(std::function<void(const QStringList &, const QString &)> handler) {
        localFiles_ = std::move(handler);
    }
    void SetTransferGuard(TransferredEntryGuard guard) { guard_ = std::move(guard); }
    // This window's paste-done socket: a paste of its own content notifies nobody.
    void SetOwnName(const QString &name) { ownName_ = name; }

    // Runs the whole paste. False when it did not start (quota, free space, nothing to
    // paste, another operation running, a transfer on the entries); the clipboard is left
    // alone then.
    bool Paste(const ClipboardContent &content);
    // A drop of entries that another window of this program copied for it (`content`):
    // pasted into the folder entry `folderEntry` of the current folder ("" for the current
    // folder itself, ".." for its parent) when the folder is writable and the account has
    // room; the current folder stays the one shown. False when nothing ran.
    bool PasteDrop(const ClipboardContent &content, const QString &folderEntry);
    // Another window pasted this window's cut: the marks go and the folder is listed again
    // (at once unless other work runs on the session).
    void CutPastedElsewhere();

    // The steps of one format, into `pasteFolder` (as the server names it).
    void PasteLocalFiles(const QStringList &paths, const QString &pasteFolder);
    void PasteCopy(QStringList lines, const QString &pasteFolder);
    void PasteCut(const QStringList &lines, const QString &pasteFolder);

    int Processed() const { return processed_; }

signals:
    // The paste used the clipboard's content: the window empties the clipboard.
    void clipboardConsumed();

private:
    // The remote paths a paste of `content` into `pasteFolder` copies over or moves, from
    // and to; local files are left to the transfers, which queue behind each other.
    QStringList TouchedPaths(const ClipboardContent &content, const QString &pasteFolder) const;

    StorageSession &session_;
    FileUploads &uploads_;
    FileChanges &changes_;
    CutMarks &marks_;
    QString ownName_;
    std::function<void(const QStringList &, const QString &)> localFiles_;
    TransferredEntryGuard guard_;
    int processed_ = 0;
};
