#pragma once

#include <QImage>
#include <QString>

// One skin piece drawn from its SVG source at a whole-number scale.
//
// Root attributes of the source steer the finish:
//   data-key-corners="tl tr bl br"  these outer corners are rounded (radius 10) and every pixel
//                                   outside the curve becomes exact fuchsia, without blending;
//   data-alpha="keep"                the picture keeps its transparency (list icons);
//                                    otherwise every pixel must come out opaque.
struct RenderedPiece {
    QImage image; // null on failure
    QString error;
};

inline constexpr int kSkinCornerRadius = 10;

RenderedPiece RenderSvgPiece(const QString &svgPath, int scale);
