#pragma once

#include <QObject>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QStringList>

class EntryMoves;
class FileClipboard;
class DragOutFetch;
class FileListWidget;
class QAbstractItemView;
class StorageSession;

// Dragging entries out of the file list. The drag offers the entries; a program that
// takes the drop asks for their files, which the engine then fetches as transfers into a
// temporary folder of the cache folder (DragOutFetch); another window of this program
// asks for our window format instead, and the entries are copied there on the server.
// Dropped on a folder entry or ".." of the same list, they are moved there.
class ListDrag : public QObject {
    Q_OBJECT
public:
    ListDrag(StorageSession &session, FileListWidget &list, DragOutFetch &dragOut, EntryMoves &moves,
             FileClipboard &clipboard, QObject *parent = nullptr);

    // The effect of a drag of this list's own entries at `position` (viewport coordinates),
    // with the entry there highlighted when the entries may be moved into it.
    Qt::DropAction DragOverOwn(const QPoint &position);
    // The drag of this list's entries ended on the entry at `position`: the engine moves
    // the entries there once the drag has returned.
    void DroppedOnOwn(const QPoint &position);
    // The entries a drag carries when a program asks for their files: fetched into a new
    // temporary folder, `names` replaced by their local paths. False refuses the drop (a
    // stream-only folder, a failed or cancelled transfer).
    bool ProvideFiles(QStringList &names);

    bool Dragging() const { return dragging_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void StartDrag(QAbstractItemView &view);
    QStringList DraggedNames() const;
    // A stream-only folder lets nothing out: says so after the drop, and true.
    bool RefusedAsStreamOnly();

    StorageSession &session_;
    FileListWidget &list_;
    DragOutFetch &dragOut_;
    EntryMoves &moves_;
    FileClipboard &clipboard_;
    QPoint pressedAt_;
    QPersistentModelIndex pressed_; // the entry the left button went down on
    bool dragging_ = false;
    QStringList dragged_;
    QString moveTarget_; // the entry a drag of our own ended on
};
