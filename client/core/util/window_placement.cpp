/*
 * Computes the position from the given geometry alone, without touching a window.
 */
#include "core/util/window_placement.h"

QPoint InitialWindowPosition(const std::optional<QPoint> &asker, const QSize &window, const QRect &screen) {
    if (!asker)
        return screen.topLeft() +
               QPoint((screen.width() - window.width()) / 2, (screen.height() - window.height()) / 2);
    const QPoint position = *asker + QPoint(kNewWindowOffset, kNewWindowOffset);
    // QRect::right() is left + width - 1, so adding 1 lets a window end exactly at the edge.
    if (position.x() + window.width() > screen.right() + 1 ||
        position.y() + window.height() > screen.bottom() + 1)
        return kFallbackPosition;
    return position;
}
