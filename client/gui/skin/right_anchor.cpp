/*
 * Watches the parent's resize events through an event filter and moves the widget to keep its
 * right gap. The anchor is found again as a direct child of the widget, so no list of anchors is
 * kept.
 */
#include "gui/skin/right_anchor.h"

#include <QEvent>

RightAnchor::RightAnchor(QWidget *widget, int distance)
    : QObject(widget), widget_(widget), distance_(distance) {
    // The parent must exist; Attach() checks this first.
    widget->parentWidget()->installEventFilter(this);
}

void RightAnchor::Attach(QWidget *widget) {
    Detach(widget);
    QWidget *parent = widget->parentWidget();
    // In a parent 400 wide, a widget at x 300 and 80 wide has a gap of 20; at parent width 500 it
    // moves to x 400.
    if (parent)
        new RightAnchor(widget, parent->width() - widget->x() - widget->width());
}

void RightAnchor::Detach(QWidget *widget) {
    for (RightAnchor *anchor : widget->findChildren<RightAnchor *>(Qt::FindDirectChildrenOnly)) {
        if (QWidget *parent = widget->parentWidget())
            parent->removeEventFilter(anchor);
        delete anchor;
    }
}

bool RightAnchor::eventFilter(QObject *watched, QEvent *event) {
    // After the widget changes parents, the old parent's resizes no longer move it.
    if (event->type() == QEvent::Resize && widget_ && watched == widget_->parentWidget()) {
        const int parentWidth = widget_->parentWidget()->width();
        widget_->move(parentWidth - widget_->width() - distance_, widget_->y());
    }
    return QObject::eventFilter(watched, event);
}
