/*
 * Paints a frame of nested rings around a filled middle and reserves the same space for it in the
 * contents margins. Changes to bevels or widths pass through FrameChanged(), which keeps margins
 * and painting in step. Painting works inwards, each stage shrinking one shared rectangle.
 */
#include "gui/skin/skin_panel.h"

#include <QPainter>

TZpPanel::TZpPanel(QWidget *parent) : QWidget(parent) {}

void TZpPanel::SetBevelOuter(Bevel bevel) {
    bevelOuter_ = bevel;
    FrameChanged();
}

void TZpPanel::SetBevelInner(Bevel bevel) {
    bevelInner_ = bevel;
    FrameChanged();
}

void TZpPanel::SetBevelWidth(int width) {
    // A negative width would turn the margins outwards.
    bevelWidth_ = qMax(0, width);
    FrameChanged();
}

void TZpPanel::SetBorderWidth(int width) {
    borderWidth_ = qMax(0, width);
    FrameChanged();
}

void TZpPanel::SetColor(const QColor &color) {
    color_ = color;
    update();
}

// A bevel counts only when it is drawn: border 4 and two bevels of width 2 make 4 + 2 + 2 = 8.
// This sum must match what paintEvent takes off each side.
int TZpPanel::FrameWidth() const {
    int width = borderWidth_;
    for (Bevel bevel : {bevelOuter_, bevelInner_}) {
        if (bevel != Bevel::None)
            width += bevelWidth_;
    }
    return width;
}

void TZpPanel::FrameChanged() {
    const int frame = FrameWidth();
    setContentsMargins(frame, frame, frame, frame);
    update();
}

// Light at the top and left and dark at the bottom and right for a raised bevel, the
// reverse for a lowered one; `rect` shrinks by the bevel's width.
void TZpPanel::DrawBevel(QPainter &painter, QRect &rect, Bevel bevel) const {
    if (bevel == Bevel::None)
        return;
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    const QColor topLeft = bevel == Bevel::Raised ? light : dark;
    const QColor bottomRight = bevel == Bevel::Raised ? dark : light;
    // Draws one ring per pixel of width and stops early when a small panel has no room left. The
    // second colour is drawn last and so takes the top right and bottom left corners.
    for (int i = 0; i < bevelWidth_ && rect.isValid(); ++i) {
        painter.setPen(topLeft);
        painter.drawLine(rect.topLeft(), rect.topRight());
        painter.drawLine(rect.topLeft(), rect.bottomLeft());
        painter.setPen(bottomRight);
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
        painter.drawLine(rect.topRight(), rect.bottomRight());
        rect.adjust(1, 1, -1, -1);
    }
}

void TZpPanel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    QRect area = rect();
    DrawBevel(painter, area, bevelOuter_);
    if (borderWidth_ > 0 && color_.isValid()) {
        // Only the ring outside the inner rectangle is filled. If the border leaves no inner
        // rectangle, the whole area is filled.
        const QRect inner = area.adjusted(borderWidth_, borderWidth_, -borderWidth_, -borderWidth_);
        const QRegion border = QRegion(area).subtracted(QRegion(inner));
        for (const QRect &piece : border)
            painter.fillRect(piece, color_);
    }
    // Done even without a colour, so that the inner bevel keeps its place. A 100x50 panel with
    // border 3 and two bevels of width 1 goes to 98x48, 92x42 and finally 90x40.
    area.adjust(borderWidth_, borderWidth_, -borderWidth_, -borderWidth_);
    DrawBevel(painter, area, bevelInner_);
    if (color_.isValid() && area.isValid())
        painter.fillRect(area, color_);
}
