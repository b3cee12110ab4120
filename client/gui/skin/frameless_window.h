#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>

class QWidget;
class SkinImage;

// The frame work of a borderless skinned window. The corner pictures' key-coloured pixels
// are cut out of the window (a mask, rebuilt on every resize), so the corners are
// see-through with or without a compositor. Moving and sizing go to the system where the
// platform offers it, and follow the mouse events otherwise (no window manager, offscreen).
class FramelessWindow : public QObject {
    Q_OBJECT
public:
    explicit FramelessWindow(QWidget &window);

    // The corner pictures the mask is cut from; any may be null.
    void SetCorners(const SkinImage *topLeft, const SkinImage *topRight, const SkinImage *bottomLeft,
                    const SkinImage *bottomRight);
    void UpdateMask();

    // Start a move, or a resize by the bottom-right corner, at the pointer's position.
    void StartMove(const QPoint &globalPosition);
    void StartResize(const QPoint &globalPosition);
    // A mouse move or release during a move or resize by mouse events; true when it was one.
    bool DragTo(const QPoint &globalPosition);
    bool EndDrag();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget &window_;
    const SkinImage *corners_[4] = {};
    enum class Drag { None, Move, Resize } drag_ = Drag::None;
    QPoint dragOrigin_;
    QRect dragStartGeometry_;
};
