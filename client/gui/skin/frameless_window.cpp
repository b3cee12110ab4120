/*
 * Cuts a window to the shape of its corner pictures and lets it be moved and resized with the
 * mouse. The mask is computed again when the corners are set and after every resize. A drag is
 * first offered to the window system; if that declines, the start point and geometry are kept, and
 * DragTo() works from them until EndDrag().
 */
#include "gui/skin/frameless_window.h"

#include "gui/skin/skin_image.h"
#include "gui/skin/skin_pictures.h"

#include <QEvent>
#include <QRegion>
#include <QTransform>
#include <QWidget>
#include <QWindow>

FramelessWindow::FramelessWindow(QWidget &window) : QObject(&window), window_(window) {
    window_.installEventFilter(this);
}

void FramelessWindow::SetCorners(const SkinImage *topLeft, const SkinImage *topRight,
                                 const SkinImage *bottomLeft, const SkinImage *bottomRight) {
    corners_[0] = topLeft;
    corners_[1] = topRight;
    corners_[2] = bottomLeft;
    corners_[3] = bottomRight;
    UpdateMask();
}

void FramelessWindow::UpdateMask() {
    if (window_.size().isEmpty())
        return;
    // The corner pictures sit in the window's corners whatever the layout has done so far.
    QRegion region(window_.rect());
    for (int i = 0; i < 4; ++i) {
        const SkinImage *corner = corners_[i];
        if (!corner || corner->Picture().isNull())
            continue;
        const QPixmap &picture = corner->Picture();
        const qreal ratio = picture.devicePixelRatio();
        // The mask is in the picture's own pixels and the window in logical ones: at a ratio of 2,
        // a 40-pixel picture covers 20.
        const QRegion opaque =
            QTransform::fromScale(1 / ratio, 1 / ratio).map(QRegion(MaskFromKey(picture.toImage())));
        const QSize size = corner->PictureSize();
        const bool right = i == 1 || i == 3;
        const bool bottom = i >= 2;
        // The index follows the order in SetCorners(). In a 400 by 300 window, a 10 by 10 picture
        // at index 3 goes to (390, 290).
        const QPoint at(right ? window_.width() - size.width() : 0,
                        bottom ? window_.height() - size.height() : 0);
        region -= (QRegion(QRect(QPoint(0, 0), size)) - opaque).translated(at);
    }
    window_.setMask(region);
}

void FramelessWindow::StartMove(const QPoint &globalPosition) {
    if (QWindow *handle = window_.windowHandle(); handle && handle->startSystemMove())
        return;
    drag_ = Drag::Move;
    dragOrigin_ = globalPosition;
    dragStartGeometry_ = window_.geometry();
}

void FramelessWindow::StartResize(const QPoint &globalPosition) {
    if (QWindow *handle = window_.windowHandle();
        handle && handle->startSystemResize(Qt::BottomEdge | Qt::RightEdge))
        return;
    drag_ = Drag::Resize;
    dragOrigin_ = globalPosition;
    dragStartGeometry_ = window_.geometry();
}

bool FramelessWindow::DragTo(const QPoint &globalPosition) {
    const QPoint delta = globalPosition - dragOrigin_;
    switch (drag_) {
    case Drag::Move:
        window_.move(dragStartGeometry_.topLeft() + delta);
        return true;
    case Drag::Resize:
        // Measured from the start of the drag, so steps do not add up errors. From a width of 300
        // with a minimum of 250, moving 80 to the left gives 250, not 220.
        window_.resize(qMax(window_.minimumWidth(), dragStartGeometry_.width() + delta.x()),
                       qMax(window_.minimumHeight(), dragStartGeometry_.height() + delta.y()));
        return true;
    case Drag::None:
        break;
    }
    return false;
}

// Gives false when the window system took over the drag, since drag_ was then never set.
bool FramelessWindow::EndDrag() {
    const bool dragging = drag_ != Drag::None;
    drag_ = Drag::None;
    return dragging;
}

bool FramelessWindow::eventFilter(QObject *watched, QEvent *event) {
    if (watched == &window_ && event->type() == QEvent::Resize)
        UpdateMask();
    return QObject::eventFilter(watched, event);
}
