/*
 * Keeps three pictures fitted to a panel by filtering the panel's resize events; as the panel's
 * child, the object needs no other owner.
 */
#include "gui/skin/toolbar_background.h"

#include "gui/skin/skin_image.h"

#include <QEvent>

ToolbarBackground::ToolbarBackground(QWidget *panel, SkinImage *left, SkinImage *middle, SkinImage *right)
    : QObject(panel), panel_(panel), left_(left), middle_(middle), right_(right) {
    panel->installEventFilter(this);
}

void ToolbarBackground::Arrange() {
    // The QPointers turn null when a picture is deleted, and the layout then stops.
    if (!left_ || !middle_ || !right_)
        return;
    const int height = panel_->height();
    const int leftWidth = left_->PictureSize().width();
    const int rightWidth = right_->PictureSize().width();
    left_->setGeometry(0, 0, leftWidth, height);
    right_->setGeometry(panel_->width() - rightWidth, 0, rightWidth, height);
    // Panel 500, left 40, right 60: the middle gets 400 at x 40. A panel narrower than both ends
    // gives 0, not a negative width.
    middle_->setGeometry(leftWidth, 0, qMax(0, panel_->width() - leftWidth - rightWidth), height);
}

bool ToolbarBackground::eventFilter(QObject *watched, QEvent *event) {
    if (watched == panel_ && event->type() == QEvent::Resize)
        Arrange();
    return QObject::eventFilter(watched, event);
}
