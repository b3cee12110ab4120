#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

// Where a new main window opens: 28 pixels right of and below the window that asked for it
// (the "LastX"/"LastY" it left), at (15, 15) when that would leave the screen, and centred on
// the screen when no window asked.
inline constexpr int kNewWindowOffset = 28;
inline constexpr QPoint kFallbackPosition{15, 15};

QPoint InitialWindowPosition(const std::optional<QPoint> &asker, const QSize &window, const QRect &screen);
