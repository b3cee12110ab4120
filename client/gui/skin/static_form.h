#pragma once

#include <QPoint>
#include <QWidget>

class TSkinImage;
class TZpPanel;

// A borderless window framed by eight border pictures ("zp.topLeft" .. "zp.bottomRight"),
// with a content area in the middle. Key-coloured corner pixels are cut out of the window
// (a mask, rebuilt on every resize), so the corners are see-through with or without a
// compositor. When movable, dragging the top band moves the window.
class TZpStaticForm : public QWidget {
    Q_OBJECT
public:
    explicit TZpStaticForm(QWidget *parent = nullptr);

    TZpPanel *Content() const { return pnlCenter_; }
    bool Movable() const { return movable_; }
    void SetMovable(bool on) { movable_ = on; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TSkinImage *BorderImage(const QString &name, const QString &viewPrefix, QWidget *panel);
    void UpdateMask();
    bool StartMove(const QPoint &globalPosition);

    TSkinImage *imgTopLeft_;
    TSkinImage *imgTopMiddle_;
    TSkinImage *imgTopRight_;
    TSkinImage *imgBottomLeft_;
    TSkinImage *imgBottomMiddle_;
    TSkinImage *imgBottomRight_;
    TSkinImage *imgLeftMiddle_;
    TSkinImage *imgRightMiddle_;
    TZpPanel *pnlCenter_;
    bool movable_ = true;
    bool manualMove_ = false;
    QPoint grabOffset_;
};
