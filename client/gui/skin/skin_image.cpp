/*
 * Paints one picture, stretched or at its own size, and reports mouse presses by signal.
 */
#include "gui/skin/skin_image.h"

#include <QMouseEvent>
#include <QPainter>

TSkinImage::TSkinImage(QWidget *parent) : QWidget(parent) {}

void TSkinImage::SetPicture(const QPixmap &picture) {
    picture_ = picture;
    // The size hint is the picture's size, so a layout must ask for it again.
    updateGeometry();
    update();
}

void TSkinImage::SetStretch(bool on) {
    stretch_ = on;
    update();
}

QSize TSkinImage::PictureSize() const {
    return picture_.deviceIndependentSize().toSize();
}

void TSkinImage::SizeToPicture() {
    if (!picture_.isNull())
        resize(PictureSize());
}

void TSkinImage::paintEvent(QPaintEvent *) {
    if (picture_.isNull())
        return;
    QPainter painter(this);
    if (stretch_)
        painter.drawPixmap(rect(), picture_);
    else
        painter.drawPixmap(QRect(QPoint(0, 0), PictureSize()), picture_);
}

void TSkinImage::mousePressEvent(QMouseEvent *event) {
    // The event belongs to Qt and lasts only for this call, so slots must be connected directly,
    // not queued.
    emit pressed(event);
    QWidget::mousePressEvent(event);
}
