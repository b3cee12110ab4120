#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

// An image button: a normal picture and a rollover picture shown while the mouse is over
// it, an optional caption below them. Sizes are device-independent pixels. A picture that
// answers clicks is a button for the keyboard too: Tab reaches it (a mouse click leaves the
// focus where it was), a frame in the accent colour shows the focus, and Space or Enter
// presses it. Screen readers see a named button with a press action.
class TESimageFM : public QWidget {
    Q_OBJECT
public:
    explicit TESimageFM(QWidget *parent = nullptr);

    const QPixmap &Picture1() const { return picture1_; }
    const QPixmap &Picture2() const { return picture2_; }
    void SetPicture1(const QPixmap &picture);
    void SetPicture2(const QPixmap &picture);
    bool Autosize() const { return autosize_; }
    void SetAutosize(bool on);
    const QString &Caption() const { return caption_; }
    void SetCaption(const QString &caption);
    bool ShowCaption() const { return showCaption_; }
    void SetShowCaption(bool on);
    bool Center() const { return center_; }
    void SetCenter(bool on);
    const QColor &Color() const { return color_; }
    void SetColor(const QColor &color);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool on);
    // These take effect at the next paint.
    const QColor &HotColor() const { return hotColor_; }
    void SetHotColor(const QColor &color) { hotColor_ = color; }
    bool HotRectangle() const { return hotRectangle_; }
    void SetHotRectangle(bool on) { hotRectangle_ = on; }
    bool HotText() const { return hotText_; }
    void SetHotText(bool on) { hotText_ = on; }

    bool IsHot() const { return hot_; }
    // Something answers its clicks.
    bool IsPressable() const;
    // What a click does, for the keyboard and for screen readers.
    void Press();

signals:
    void clicked();
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    void connectNotify(const QMetaMethod &signal) override;

private:
    void Resize();
    QRect PictureRect(const QPixmap &picture) const;
    void DrawPicture(QPainter &painter, const QPixmap &picture) const;

    QPixmap picture1_;
    QPixmap picture2_;
    QString caption_;
    QColor color_ = Qt::black;
    QColor hotColor_ = Qt::blue;
    bool autosize_ = false;
    bool showCaption_ = false;
    bool center_ = false;
    bool transparent_ = true;
    bool hotRectangle_ = false;
    bool hotText_ = false;
    bool hot_ = false;
    bool pressed_ = false;
    QString hintName_; // the accessible name the hint gave, while no other was set
};

// Gives the target the template's normal and rollover pictures.
void CopyButtonPictures(TESimageFM &target, const TESimageFM &source);
