/*
 * Recognises a left-button drag in the list's views and runs it from start to finish. The event
 * filter finds the gesture and calls StartDrag, which fixes the dragged names, then blocks in the
 * source's Execute. While that runs, a receiver may call back for files through ProvideFiles or
 * for the window format through the lambda, and a drop on the own list leaves its target in
 * moveTarget_. StartDrag reads that target after Execute returns, so the move itself begins
 * outside the drag.
 */
#include "gui/filepage/list_drag.h"

#include "core/files/clipboard_lines.h"
#include "core/files/entry_moves.h"
#include "core/listing/folder_listing.h"
#include "core/session/storage_session.h"
#include "core/transfers/drag_out_fetch.h"
#include "core/util/message_box.h"
#include "gui/common/drop_file_source.h"
#include "gui/filepage/file_clipboard.h"
#include "gui/filepage/file_list_view.h"
#include "gui/filepage/file_list_widget.h"

#include <QListView>
#include <QMouseEvent>
#include <QTimer>

ListDrag::ListDrag(StorageSession &session, FileListWidget &list, DragOutFetch &dragOut, EntryMoves &moves,
                   FileClipboard &clipboard, QObject *parent)
    : QObject(parent), session_(session), list_(list), dragOut_(dragOut), moves_(moves),
      clipboard_(clipboard) {
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(&list_.ReportView()),
                                    static_cast<QAbstractItemView *>(&list_.ThumbnailListView())}) {
        // A press on a selected entry keeps the selection until the release, so several
        // entries can be dragged; the drag itself is ours (the model offers none).
        view->setDragEnabled(true);
        // Item views get their mouse events through the viewport, so the filter sits there and not
        // on the view.
        view->viewport()->installEventFilter(this);
    }
}

bool ListDrag::eventFilter(QObject *watched, QEvent *event) {
    // Only the mouse matters; other events also come while the list is torn down.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    QAbstractItemView &view = list_.CurrentView();
    // Both views are filtered, but a gesture counts only in the one now shown.
    if (watched != view.viewport())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // The view selects on the press (after this filter): the move decides.
        const auto *press = static_cast<QMouseEvent *>(event);
        pressedAt_ = press->position().toPoint();
        // A persistent index follows its row when the model changes and turns invalid when the row
        // goes. A press on empty space or with another button also leaves it invalid, so no drag
        // can start from it.
        pressed_ = press->button() == Qt::LeftButton ? QPersistentModelIndex(view.indexAt(pressedAt_))
                                                     : QPersistentModelIndex();
        return false;
    }
    case QEvent::MouseMove: {
        const auto *move = static_cast<QMouseEvent *>(event);
        // By now the view has handled the press, so a row that did not end up selected starts no
        // drag. Until every condition holds, the move goes on to the view as usual.
        if (!pressed_.isValid() || !(move->buttons() & Qt::LeftButton) ||
            !view.selectionModel()->isRowSelected(pressed_.row(), pressed_.parent()) ||
            !TDropFileSource::DragDetect(pressedAt_, move->position().toPoint()))
            return false;
        // Cleared first because StartDrag stays inside the drag for its whole length; a later move
        // then needs a new press.
        pressed_ = QPersistentModelIndex();
        StartDrag(view);
        return true;
    }
    case QEvent::MouseButtonRelease:
        pressed_ = QPersistentModelIndex();
        return false;
    default:
        return false;
    }
}

QStringList ListDrag::DraggedNames() const {
    QStringList names;
    // With ".." and "a.txt" selected only "a.txt" is dragged; with ".." alone the list is empty
    // and StartDrag gives up.
    for (const QString &name : list_.SelectedNames())
        if (name != QStringLiteral(".") && name != FolderListing::kParentName)
            names << name;
    return names;
}

void ListDrag::StartDrag(QAbstractItemView &view) {
    // The flag also stops a second drag from starting while Execute is still running further up
    // the stack.
    if (dragging_ || session_.MayStartOperation() != StorageSession::OperationGate::Now)
        return;
    dragged_ = DraggedNames();
    if (dragged_.isEmpty())
        return;
    dragging_ = true;
    moveTarget_.clear();

    TDropFileSource source;
    source.SetFiles(dragged_);
    source.SetDataProvider([this](QStringList &names) { return ProvideFiles(names); });
    // Another window of ours asks for this instead of the files: the entries are copied
    // (copy.dat) and it pastes them on the server.
    source.AddFormat(kWindowDragMimeType, [this] {
        if (RefusedAsStreamOnly())
            return QByteArray(); // the other window takes nothing
        clipboard_.Copy(dragged_);
        return clipboard_.OwnName().toUtf8();
    });
    source.Execute(view.viewport());

    dragging_ = false;
    // Takes away a highlight the last DragOverOwn may have left, also when the drag was cancelled.
    list_.SetDropTarget(QString());
    if (!moveTarget_.isEmpty())
        moves_.MoveOnto(dragged_, std::exchange(moveTarget_, QString()));
}

bool ListDrag::RefusedAsStreamOnly() {
    if (!session_.StreamOnly())
        return false;
    // Not inside the target's request for the data: it waits for the answer.
    QTimer::singleShot(0, this, [] {
        ShowMessageByKey(QStringLiteral("dlg.streamonly.copy"), MessageKind::Error, MessageButtons::Ok);
    });
    return true;
}

bool ListDrag::ProvideFiles(QStringList &names) {
    // The stream-only test comes first, so a refused drop starts no fetch.
    return !RefusedAsStreamOnly() && dragOut_.Fetch(names);
}

Qt::DropAction ListDrag::DragOverOwn(const QPoint &position) {
    const std::optional<TFileFoundData> entry = list_.EntryAt(list_.CurrentView().indexAt(position));
    const auto refuse = [this] {
        list_.SetDropTarget(QString());
        return Qt::IgnoreAction;
    };
    if (!entry)
        return refuse();
    const FolderListing &listing = session_.Listing();
    // The parent entry skips the checks below: it takes any dragged names.
    if (entry->Name() != FolderListing::kParentName) {
        if (!entry->IsFolder())
            return refuse();
        // One unfit name refuses the whole drag. Dragging "a" and "b" over folder "b" is refused
        // because "b" would go into itself.
        for (const QString &name : std::as_const(dragged_))
            if (listing.IsShared(name) || listing.IsCompanyFolder(name) || name == entry->Name())
                return refuse();
    }
    list_.SetDropTarget(entry->Name());
    return Qt::MoveAction;
}

void ListDrag::DroppedOnOwn(const QPoint &position) {
    // The drop point is judged anew by the same rules as hovering, so a drop on a plain file or on
    // empty space records no target.
    if (DragOverOwn(position) != Qt::MoveAction)
        return;
    if (const std::optional<TFileFoundData> entry = list_.EntryAt(list_.CurrentView().indexAt(position)))
        moveTarget_ = entry->Name();
}
