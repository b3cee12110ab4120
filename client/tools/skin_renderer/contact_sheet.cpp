/*
 * Builds the page in two passes. The first gives each cell a position, row by row, which settles
 * the page height; the second paints names and pictures there. Both crop through the same helper
 * with the same limits, so what was measured is what gets drawn.
 */
#include "contact_sheet.h"

#include <QPainter>

namespace {

constexpr int kPageWidth = 1800;
constexpr int kMargin = 12;
constexpr int kLabelHeight = 14;
// Long strips (the path band) are cut so one piece does not take the whole page.
constexpr int kWidestShown = 580;
// Room for the name of a small piece.
constexpr int kNarrowestCell = 110;

QImage Cropped(const QImage &image, int maxWidth) {
    return image.width() > maxWidth ? image.copy(0, 0, maxWidth, image.height()) : image;
}

QSize CellSize(const SheetEntry &entry) {
    const QImage one = Cropped(entry.normal, kWidestShown);
    const QImage two = Cropped(entry.doubled, 2 * kWidestShown);
    return {std::max(kNarrowestCell, one.width() + kMargin + two.width()),
            kLabelHeight + std::max(one.height(), two.height())};
}

} // namespace

QImage BuildContactSheet(const QList<SheetEntry> &entries) {
    struct Placed {
        // Points into the caller's list, which stays unchanged until the painting is done.
        const SheetEntry *entry;
        QPoint at;
    };
    QList<Placed> placed;
    int x = kMargin;
    int y = kMargin;
    int rowHeight = 0;
    for (const SheetEntry &entry : entries) {
        const QSize cell = CellSize(entry);
        // The widest cell is 580 + 12 + 1160 = 1752, which fits after the left margin, so no cell
        // is cut at the page edge.
        if (x > kMargin && x + cell.width() > kPageWidth) {
            x = kMargin;
            y += rowHeight + kMargin;
            rowHeight = 0;
        }
        placed.append({&entry, QPoint(x, y)});
        x += cell.width() + 2 * kMargin;
        rowHeight = std::max(rowHeight, cell.height());
    }

    // y is still the top of the last row, so its height is added here; an empty list gives a page
    // 24 high.
    QImage sheet(kPageWidth, y + rowHeight + kMargin, QImage::Format_RGB32);
    sheet.fill(QColor(0xC9, 0xD1, 0xD9));
    QPainter painter(&sheet);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(10);
    painter.setFont(font);
    painter.setPen(QColor(0x1B, 0x1F, 0x24));
    for (const Placed &item : placed) {
        const QImage one = Cropped(item.entry->normal, kWidestShown);
        const QImage two = Cropped(item.entry->doubled, 2 * kWidestShown);
        painter.drawText(item.at + QPoint(0, kLabelHeight - 4), item.entry->name);
        painter.drawImage(item.at + QPoint(0, kLabelHeight), one);
        painter.drawImage(item.at + QPoint(one.width() + kMargin, kLabelHeight), two);
    }
    return sheet;
}
