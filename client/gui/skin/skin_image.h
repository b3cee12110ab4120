#pragma once

#include <QPixmap>
#include <QWidget>

// A skin picture on a window: drawn at its own size at the top left, or stretched over the
// whole widget. Sizes are device-independent pixels.
class SkinImage : public QWidget {
    Q_OBJECT
public:
    explicit SkinImage(QWidget *parent = nullptr);

    const QPixmap &Picture() const { return picture_; }
    void SetPicture(const QPixmap &picture);
    bool Stretch() const { return stretch_; }
    void SetStretch(bool on);
    // Resizes the widget to its picture (nothing when there is none).
    void SizeToPicture();
    QSize PictureSize() const;

    QSize sizeHint() const override { return PictureSize(); }

signals:
    void pressed(QMouseEvent *event);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QPixmap picture_;
    bool stretch_ = false;
};
