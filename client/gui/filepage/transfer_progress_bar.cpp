/*
 * Paints a striped bar whose width is a transfer's share of a fixed area. DrawProgressBar and
 * Clear only set barWidth_ and request a repaint; paintEvent draws from that width. Colours and
 * area come from the view table at construction and can be replaced later.
 */
#include "gui/filepage/transfer_progress_bar.h"

#include "core/util/log.h"
#include "core/util/tables.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

QColor ColorFromViewInt(int bgr) {
    // The lowest byte is red: 0x0000FF gives pure red, 0xFF0000 pure blue.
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

void TransferProgressBar::DrawProgressBar(qint64 count, qint64 total) {
    // 50 of 200 is 25 percent, which in an area 300 wide makes 75 pixels. A count above the total
    // stops at the full width.
    const double share = total == 0 ? 0.0 : std::min(100.0, double(count) / double(total) * 100.0);
    // Written as a negation so that NaN is caught too. A share of zero, also from a zero total,
    // keeps the width drawn before.
    if (!(share > 0.0)) {
        if (share < 0.0 || std::isnan(share))
            Log(QStringLiteral("Exception in DrawProgressBar"));
        return;
    }
    barWidth_ = int(std::lround(share / 100.0 * areaWidth_));
    update();
}

void TransferProgressBar::Clear() {
    barWidth_ = 0;
    update();
}

void TransferProgressBar::paintEvent(QPaintEvent *) {
    if (barWidth_ <= 0 || areaHeight_ <= 0)
        return;
    QPainter painter(this);
    // Whole logical pixels only: at any scale every line stays a solid block of device pixels.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Column 0 is left to the frame, which is painted last and covers the outer stripes.
    for (int x = 1; x < barWidth_; ++x)
        painter.fillRect(QRect(x, 0, 1, areaHeight_), x % 2 == 1 ? odd_ : even_);
    const QColor frame(Qt::black);
    painter.fillRect(QRect(0, 0, barWidth_, 1), frame);
    painter.fillRect(QRect(0, areaHeight_ - 1, barWidth_, 1), frame);
    painter.fillRect(QRect(0, 0, 1, areaHeight_), frame);
    painter.fillRect(QRect(barWidth_ - 1, 0, 1, areaHeight_), frame);
}
