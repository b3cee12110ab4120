#pragma once

#include "core/files/clipboard_lines.h"
#include "core/files/clipboard_paste.h"

#include <QObject>
#include <QStringList>

class CutMarks;
class PasteDoneChannel;
class QMimeData;
class StorageSession;

// Copy, cut and paste of remote entries over the system clipboard. Copies and cuts travel
// as lines under our own formats, with the socket name of the window that put them there;
// copies also go to "copy.dat" for drops between windows. A cut is offered for pasting
// only by the window that cut; a paste of it tells that window, whose engine then forgets
// its cut marks and lists its folder again. The marks, the paste and the channel between
// windows are the engine's: this class only reads and fills the clipboard.
class FileClipboard : public QObject {
    Q_OBJECT
public:
    FileClipboard(StorageSession &session, CutMarks &marks, ClipboardPaste &paste, PasteDoneChannel &channel,
                  QObject *parent = nullptr);
    ~FileClipboard() override;

    void SetCacheFolder(const QString &folder) { cacheFolder_ = folder; }

    // The named entries of the current folder.
    void Copy(const QStringList &names);
    // `logMarks`: the entries come from the selection remembered by the menu.
    void Cut(const QStringList &names, bool logMarks);
    // Pastes into the current folder what the clipboard holds; false when nothing ran.
    bool Paste();
    // The clipboard holds files, a copy, or a cut of this window.
    bool PasteOffered() const;
    // A drop whose drag came from another window of this program (which wrote copy.dat):
    // the engine pastes it into `folderEntry` when the drop point was on one, else into the
    // current folder.
    void DropFromAnotherWindow(const QString &folderEntry, const QString &owner);

    // What the clipboard holds, as a paste would take it.
    ClipboardContent ReadClipboard() const;
    QString OwnName() const;
    CutMarks &Marks() { return marks_; }
    ClipboardPaste &Paster() { return paste_; }

private:
    QList<ClipboardEntry> EntriesOf(const QStringList &names) const;
    void Publish(const QString &format, const QStringList &lines);
    void EmptyClipboard();

    StorageSession &session_;
    CutMarks &marks_;
    ClipboardPaste &paste_;
    PasteDoneChannel &channel_;
    QString cacheFolder_;
};
