#include "gui/common/drop_file_target.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace {

QStringList LocalPaths(const QMimeData &data) {
    QStringList paths;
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
    Unregister();
    control_ = control;
    previousAcceptDrops_ = control->acceptDrops();
    control->setAcceptDrops(true);
    control->installEventFilter(this);
}

void TDropFileTarget::Unregister() {
    if (!control_)
        return;
    control_->removeEventFilter(this);
    control_->setAcceptDrops(previousAcceptDrops_);
    control_ = nullptr;
}

bool TDropFileTarget::Offers(const QDropEvent &event) const {
    // Looks at the formats only: the data itself may cost a download in the source.
    return event.mimeData() && event.mimeData()->hasFormat(QStringLiteral("text/uri-list"));
}

void TDropFileTarget::Decide(QDragMoveEvent &event) {
    Qt::DropAction effect = event.proposedAction();
    if (dragOver_)
        effect = dragOver_(event.position().toPoint(), event.possibleActions(), effect);
    if (effect == Qt::IgnoreAction || !(event.possibleActions() & effect)) {
        event.ignore();
        return;
    }
    event.setDropAction(effect);
    event.accept();
}

bool TDropFileTarget::eventFilter(QObject *watched, QEvent *event) {
    if (watched != control_)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto *enter = static_cast<QDragEnterEvent *>(event);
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
        Decide(*static_cast<QDragMoveEvent *>(event));
        return true;
    case QEvent::DragLeave:
        emit leave();
        return true;
    case QEvent::Drop: {
        auto *dropEvent = static_cast<QDropEvent *>(event);
        const QStringList paths = Offers(*dropEvent) ? LocalPaths(*dropEvent->mimeData()) : QStringList();
        if (paths.isEmpty()) {
            dropEvent->ignore();
            return true;
        }
        dropEvent->acceptProposedAction();
        emit drop(paths, dropEvent->position().toPoint(), dropEvent->dropAction());
        return true;
    }
    default:
        return false;
    }
}
