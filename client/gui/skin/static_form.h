#pragma once

#include <QWidget>

class FramelessWindow;
class SkinImage;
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
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SkinImage *BorderImage(const QString &name, const QString &viewPrefix, QWidget *panel);

    SkinImage *imgTopLeft_;
    SkinImage *imgTopMiddle_;
    SkinImage *imgTopRight_;
    SkinImage *imgBottomLeft_;
    SkinImage *imgBottomMiddle_;
    SkinImage *imgBottomRight_;
    SkinImage *imgLeftMiddle_;
    SkinImage *imgRightMiddle_;
    TZpPanel *pnlCenter_;
    FramelessWindow *frame_;
    bool movable_ = true;
};
