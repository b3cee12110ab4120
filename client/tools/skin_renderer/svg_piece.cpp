/*
 * Renders one SVG document to a picture at a whole-number scale, steered by attributes on its root
 * element. The drawing goes onto a transparent canvas, the chosen corners are then filled with a
 * key colour, and the result must be fully opaque unless the document asks to keep its alpha.
 * Keying has to come before that check, since the area outside a rounded corner may be transparent
 * until then. Each failure returns a null image and a message that starts with the path.
 */
#include "svg_piece.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>

namespace {

// Its alpha is 255, so keyed pixels pass the opacity check.
constexpr QRgb kKey = 0xFFFF00FF;

struct PieceOptions {
    bool keepAlpha = false;
    bool roundTopLeft = false;
    bool roundTopRight = false;
    bool roundBottomLeft = false;
    bool roundBottomRight = false;
};

bool ReadOptions(const QByteArray &svg, PieceOptions *options, QString *error) {
    QXmlStreamReader reader(svg);
    while (!reader.atEnd()) {
        // Skips ahead to the root element; the loop body then returns on that first element. Input
        // that breaks off earlier ends the loop and reports a missing root.
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto attributes = reader.attributes();
        options->keepAlpha = attributes.value(QStringLiteral("data-alpha")) == QStringLiteral("keep");
        // A list such as "tl tr" rounds the two top corners; without the attribute it is empty and
        // no corner is keyed.
        const QStringList corners = attributes.value(QStringLiteral("data-key-corners"))
                                        .toString()
                                        .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &corner : corners) {
            if (corner == QStringLiteral("tl"))
                options->roundTopLeft = true;
            else if (corner == QStringLiteral("tr"))
                options->roundTopRight = true;
            else if (corner == QStringLiteral("bl"))
                options->roundBottomLeft = true;
            else if (corner == QStringLiteral("br"))
                options->roundBottomRight = true;
            else {
                *error = QStringLiteral("unknown corner \"%1\"").arg(corner);
                return false;
            }
        }
        return true;
    }
    *error = QStringLiteral("no root element");
    return false;
}

// Pixels whose centre lies outside the quarter circle of the corner become the key colour.
void KeyCorner(QImage &image, int radius, bool right, bool bottom) {
    const int x0 = right ? image.width() - radius : 0;
    const int y0 = bottom ? image.height() - radius : 0;
    const double centreX = right ? image.width() - radius : radius;
    const double centreY = bottom ? image.height() - radius : radius;
    for (int y = y0; y < y0 + radius; ++y) {
        for (int x = x0; x < x0 + radius; ++x) {
            // Measured from the pixel's centre. In the top left corner with radius 4, pixel (0, 0)
            // gives 3.5² + 3.5² = 24.5, above 16, and is keyed; pixel (1, 1) gives 12.5 and stays.
            const double dx = x + 0.5 - centreX;
            const double dy = y + 0.5 - centreY;
            const bool outside = (right ? dx > 0 : dx < 0) && (bottom ? dy > 0 : dy < 0) &&
                                 dx * dx + dy * dy > double(radius) * radius;
            if (outside)
                image.setPixel(x, y, kKey);
        }
    }
}

// Empty when the whole picture is opaque; otherwise names the first hit, row by row, so the author
// of the drawing can find it.
QString FirstTranslucentPixel(const QImage &image) {
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 255)
                return QStringLiteral("pixel (%1, %2) is not opaque").arg(x).arg(y);
        }
    }
    return {};
}

} // namespace

RenderedPiece RenderSvgPiece(const QString &svgPath, int scale) {
    QFile file(svgPath);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, QStringLiteral("%1: %2").arg(svgPath, file.errorString())};
    const QByteArray svg = file.readAll();

    PieceOptions options;
    QString error;
    if (!ReadOptions(svg, &options, &error))
        return {{}, QStringLiteral("%1: %2").arg(svgPath, error)};

    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return {{}, QStringLiteral("%1: not a valid SVG document").arg(svgPath)};
    const QSize size = renderer.defaultSize() * scale;
    if (size.isEmpty())
        return {{}, QStringLiteral("%1: the document has no size").arg(svgPath)};

    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is replaced below.
        QPainter painter(&image);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    image = image.convertToFormat(QImage::Format_ARGB32);

    // Grows with the scale so that both sizes show the same curve.
    const int radius = kSkinCornerRadius * scale;
    if (options.roundTopLeft)
        KeyCorner(image, radius, false, false);
    if (options.roundTopRight)
        KeyCorner(image, radius, true, false);
    if (options.roundBottomLeft)
        KeyCorner(image, radius, false, true);
    if (options.roundBottomRight)
        KeyCorner(image, radius, true, true);

    if (options.keepAlpha)
        return {image, {}};
    if (const QString translucent = FirstTranslucentPixel(image); !translucent.isEmpty())
        return {{}, QStringLiteral("%1 at %2x: %3").arg(svgPath).arg(scale).arg(translucent)};
    // Dropping the alpha channel loses nothing here, as the check has just found each pixel at
    // 255.
    return {image.convertToFormat(QImage::Format_RGB32), {}};
}
