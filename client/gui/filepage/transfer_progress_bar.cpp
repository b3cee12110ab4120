/*
 * Turns a transfer's count and total into a bar width in pixels and paints it, from two pictures
 * when both are set, else as striped lines in a frame. The setters, DrawProgressBar and Clear only
 * change fields and ask for a repaint; paintEvent later draws whatever the fields hold.
 */
#include "gui/filepage/transfer_progress_bar.h"

#include "core/util/log.h"
#include "core/util/tables.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

// Red is the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
QColor ColorFromViewInt(int bgr) {
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

TransferProgressBar::TransferProgressBar(QWidget *parent) : QWidget(parent) {
    SetColors(ColorFromViewInt(GetViewInt(QStringLiteral("progress.barcolor1"))),
              ColorFromViewInt(GetViewInt(QStringLiteral("progress.barcolor2"))));
    SetBarArea(GetViewInt(QStringLiteral("progress.width")), GetViewInt(QStringLiteral("progress.height")));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TransferProgressBar::SetColors(const QColor &odd, const QColor &even) {
    odd_ = odd;
    even_ = even;
    update();
}

void TransferProgressBar::SetBarArea(int width, int height) {
    areaWidth_ = std::max(0, width);
    areaHeight_ = std::max(0, height);
    resize(areaWidth_, areaHeight_);
    update();
}

void TransferProgressBar::SetPictures(const QPixmap &track, const QPixmap &fill) {
    track_ = track;
    fill_ = fill;
    update();
}

void TransferProgressBar::ShowTrack() {
    trackShown_ = true;
    update();
}

void TransferProgressBar::DrawProgressBar(qint64 count, qint64 total) {
    // A zero total counts as no progress, and a count beyond the total is held at 100.
    const double share = total == 0 ? 0.0 : std::min(100.0, double(count) / double(total) * 100.0);
    // Written as a negation so that a NaN would land here too. A zero share leaves the bar as it
    // was, without a log line.
    if (!(share > 0.0)) {
        if (share < 0.0 || std::isnan(share))
            Log(QStringLiteral("Exception in DrawProgressBar"));
        return;
    }
    // 50 of 200 is a share of 25; in an area 300 wide that makes 75 pixels.
    barWidth_ = int(std::lround(share / 100.0 * areaWidth_));
    trackShown_ = true;
    update();
}

void TransferProgressBar::Clear() {
    barWidth_ = 0;
    trackShown_ = false;
    update();
}

void TransferProgressBar::paintEvent(QPaintEvent *) {
    if (areaHeight_ <= 0)
        return;
    QPainter painter(this);
    if (!track_.isNull() && !fill_.isNull()) {
        const QRect area(0, 0, areaWidth_, areaHeight_);
        if (trackShown_)
            painter.drawPixmap(area, track_);
        if (barWidth_ > 0) {
            // The fill's left part, as much of it as the share: its rounded end stays at the left.
            const qreal scale = fill_.width() / qreal(qMax(1, areaWidth_));
            // With a fill 600 wide over an area of 300 the scale is 2, so a 75-pixel bar shows the
            // picture's left 150 pixels unstretched relative to the track.
            painter.drawPixmap(QRectF(0, 0, barWidth_, areaHeight_), fill_,
                               QRectF(0, 0, barWidth_ * scale, fill_.height()));
        }
        return;
    }
    if (barWidth_ <= 0)
        return;
    // Whole logical pixels only: at any scale every line stays a solid block of device pixels.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Column 0 is left out because the frame covers it; the frame is painted last, over the
    // stripes' outer edges.
    for (int x = 1; x < barWidth_; ++x)
        painter.fillRect(QRect(x, 0, 1, areaHeight_), x % 2 == 1 ? odd_ : even_);
    const QColor frame(Qt::black);
    painter.fillRect(QRect(0, 0, barWidth_, 1), frame);
    painter.fillRect(QRect(0, areaHeight_ - 1, barWidth_, 1), frame);
    painter.fillRect(QRect(0, 0, 1, areaHeight_), frame);
    painter.fillRect(QRect(barWidth_ - 1, 0, 1, areaHeight_), frame);
}
