/*
 * Holds a widget to its parent's right edge by filtering the parent's resize events and setting
 * the widget's geometry in Follow. The static methods create and remove anchors, which live as
 * children of the widget.
 */
#include "gui/skin/right_anchor.h"

#include <QEvent>

RightAnchor::RightAnchor(QWidget *widget, int distance, bool stretch)
    : QObject(widget), widget_(widget), distance_(distance), stretch_(stretch) {
    // The parent must exist; both callers check it first.
    widget->parentWidget()->installEventFilter(this);
}

void RightAnchor::Attach(QWidget *widget) {
    Detach(widget);
    QWidget *parent = widget->parentWidget();
    // In a parent 300 wide, a widget at 200 and 60 wide has distance 40; at parent width 400 it
    // moves to 300.
    if (parent)
        new RightAnchor(widget, parent->width() - widget->x() - widget->width(), false);
}

void RightAnchor::AttachStretching(QWidget *widget, int distance) {
    Detach(widget);
    if (!widget->parentWidget())
        return;
    (new RightAnchor(widget, distance, true))->Follow();
}

void RightAnchor::Detach(QWidget *widget) {
    for (RightAnchor *anchor : widget->findChildren<RightAnchor *>(Qt::FindDirectChildrenOnly)) {
        if (QWidget *parent = widget->parentWidget())
            parent->removeEventFilter(anchor);
        delete anchor;
    }
}

bool RightAnchor::eventFilter(QObject *watched, QEvent *event) {
    // After a change of parent, resizes of the former one are ignored.
    if (event->type() == QEvent::Resize && widget_ && watched == widget_->parentWidget())
        Follow();
    return QObject::eventFilter(watched, event);
}

void RightAnchor::Follow() {
    const int parentWidth = widget_->parentWidget()->width();
    if (stretch_)
        widget_->resize(qMax(0, parentWidth - widget_->x() - distance_), widget_->height());
    else
        widget_->move(parentWidth - widget_->width() - distance_, widget_->y());
}
