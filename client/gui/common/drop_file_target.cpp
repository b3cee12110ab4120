/*
 * Filters the drag events of registered widgets and reports accepted drops as signals. Enter, move
 * and drop first run NoteOrigin, so the origin flags are current when Decide calls the drag-over
 * handler. Dropped then uses the same flags to choose between ownDrop, windowDrop and drop. The
 * drag events handled here are consumed and do not reach the widget itself.
 */
#include "gui/common/drop_file_target.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <algorithm>

namespace {

QStringList LocalPaths(const QMimeData &data) {
    QStringList paths;
    // Links that are not local files are skipped, so a mixed drop still delivers its local part.
    for (const QUrl &url : data.urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths << url.toLocalFile();
    return paths;
}

} // namespace

TDropFileTarget::TDropFileTarget(QObject *parent) : QObject(parent) {}

TDropFileTarget::~TDropFileTarget() {
    Unregister();
}

void TDropFileTarget::Register(QWidget *control) {
    // The previous setting has to be read before the next line overwrites it, as Unregister
    // restores it.
    controls_.append({control, control->acceptDrops()});
    control->setAcceptDrops(true);
    control->installEventFilter(this);
}

void TDropFileTarget::Unregister() {
    for (const Watched &watched : std::as_const(controls_)) {
        // The QPointer turns null when a widget is destroyed first, leaving nothing to restore.
        if (!watched.control)
            continue;
        watched.control->removeEventFilter(this);
        watched.control->setAcceptDrops(watched.previousAcceptDrops);
    }
    controls_.clear();
}

bool TDropFileTarget::Offers(const QDropEvent &event) const {
    // Looks at the formats only: the data itself may cost a download in the source.
    return event.mimeData() && event.mimeData()->hasFormat(QStringLiteral("text/uri-list"));
}

void TDropFileTarget::NoteOrigin(const QDropEvent &event) {
    const QObject *source = event.source();
    // A drag of the list's entries names the view's viewport as its source.
    fromControls_ =
        source && std::any_of(controls_.cbegin(), controls_.cend(),
                              [source](const Watched &control) { return control.control == source; });
    // Tested only when the source is not a watched control, since the list's own drags may carry
    // the window format as well; at most one of the two flags is true.
    fromOurWindow_ = !fromControls_ && !windowFormat_.isEmpty() && event.mimeData() &&
                     event.mimeData()->hasFormat(windowFormat_);
}

void TDropFileTarget::Dropped(QDropEvent &event) {
    if (fromControls_ || fromOurWindow_) {
        // The effect is settled before the signal is emitted, so a refused drop is reported to
        // nobody. The file list is not read on this branch.
        const Qt::DropAction effect = Decide(event);
        if (effect == Qt::IgnoreAction)
            return;
        if (fromControls_)
            emit ownDrop(event.position().toPoint(), effect);
        else
            emit windowDrop(event.mimeData()->data(windowFormat_), event.position().toPoint(), effect);
        return;
    }
    // Reading the URLs is the step that can make the source fetch its files, which is why it waits
    // for the actual drop. No local path at all refuses the drop.
    const QStringList paths = Offers(event) ? LocalPaths(*event.mimeData()) : QStringList();
    if (paths.isEmpty()) {
        event.ignore();
        return;
    }
    const Qt::DropAction effect = Decide(event);
    if (effect != Qt::IgnoreAction)
        emit drop(paths, event.position().toPoint(), effect);
}

Qt::DropAction TDropFileTarget::Decide(QDropEvent &event) {
    Qt::DropAction effect = event.proposedAction();
    if (dragOver_)
        effect = dragOver_(event.position().toPoint(), event.possibleActions(), effect);
    // The handler may return an effect the source does not offer: with only CopyAction (1)
    // offered, MoveAction (2) gives 1 & 2 = 0 and the drop is refused.
    if (effect == Qt::IgnoreAction || !(event.possibleActions() & effect)) {
        event.ignore();
        return Qt::IgnoreAction;
    }
    // Not acceptProposedAction: the source must learn this effect, not the one its keys proposed.
    event.setDropAction(effect);
    event.accept();
    return effect;
}

bool TDropFileTarget::eventFilter(QObject *watched, QEvent *event) {
    // Entries whose widget is gone hold null and match no object.
    const bool ours = std::any_of(controls_.cbegin(), controls_.cend(),
                                  [watched](const Watched &control) { return control.control == watched; });
    if (!ours)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto *enter = static_cast<QDragEnterEvent *>(event);
        NoteOrigin(*enter);
        // Returning true after ignoring stops the widget from accepting the drag by itself.
        if (!Offers(*enter)) {
            enter->ignore();
            return true;
        }
        Decide(*enter);
        // A refused spot is no reason to refuse the whole control: moves decide again.
        enter->accept();
        return true;
    }
    case QEvent::DragMove:
        NoteOrigin(*static_cast<QDragMoveEvent *>(event));
        Decide(*static_cast<QDragMoveEvent *>(event));
        return true;
    // A leave event carries no origin, so the origin flags keep the values of the last enter or
    // move.
    case QEvent::DragLeave:
        emit leave();
        return true;
    case QEvent::Drop: {
        auto *dropEvent = static_cast<QDropEvent *>(event);
        NoteOrigin(*dropEvent);
        Dropped(*dropEvent);
        return true;
    }
    default:
        return false;
    }
}
