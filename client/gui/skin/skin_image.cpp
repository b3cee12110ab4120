/*
 * Paints a stored picture at its own size or stretched, and reports mouse presses through a
 * signal.
 */
#include "gui/skin/skin_image.h"

#include <QMouseEvent>
#include <QPainter>

SkinImage::SkinImage(QWidget *parent) : QWidget(parent) {}

void SkinImage::SetPicture(const QPixmap &picture) {
    picture_ = picture;
    // The size hint comes from the picture, so layouts are told; the widget itself is not resized
    // here.
    updateGeometry();
    update();
}

void SkinImage::SetStretch(bool on) {
    stretch_ = on;
    update();
}

QSize SkinImage::PictureSize() const {
    return picture_.deviceIndependentSize().toSize();
}

void SkinImage::SizeToPicture() {
    if (!picture_.isNull())
        resize(PictureSize());
}

void SkinImage::paintEvent(QPaintEvent *) {
    if (picture_.isNull())
        return;
    QPainter painter(this);
    if (stretch_)
        painter.drawPixmap(rect(), picture_);
    else
        painter.drawPixmap(QRect(QPoint(0, 0), PictureSize()), picture_);
}

void SkinImage::mousePressEvent(QMouseEvent *event) {
    // Listeners get the event before the base handles it. The pointer is valid just during this
    // call, so it must not be kept.
    emit pressed(event);
    QWidget::mousePressEvent(event);
}
