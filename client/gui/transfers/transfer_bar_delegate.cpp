/*
 * Paints a progress bar in one column for transfers that are running or resuming, and leaves other
 * cells to the base delegate. paint reads state and share from the model's roles, lets the style
 * draw the cell's background, then lays track, fill and text over it. The text is drawn twice
 * under complementary clips, so its colour changes exactly where the fill ends.
 */
#include "gui/transfers/transfer_bar_delegate.h"

#include "core/transfers/transfer_list_model.h"
#include "gui/skin/skin_style.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

namespace {

bool Moving(const QModelIndex &index) {
    const auto state = TransferRecord::State(index.data(TransferListModel::StateRole).toInt());
    return state == TransferRecord::State::Running || state == TransferRecord::State::Resuming;
}

} // namespace

TransferBarDelegate::TransferBarDelegate(int progressColumn, QObject *parent)
    : QStyledItemDelegate(parent), progressColumn_(progressColumn), start_(SkinColour::kAccent),
      end_(SkinColour::kAccentHover) {}

// Asks for no repaint; the new colours appear when the cells are next painted.
void TransferBarDelegate::SetColors(const QColor &start, const QColor &end) {
    start_ = start;
    end_ = end;
}

void TransferBarDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const {
    const int perMille = index.data(TransferListModel::PerMilleRole).toInt();
    // A negative share means there is nothing to measure, so the cell shows its plain text.
    if (index.column() != progressColumn_ || !Moving(index) || perMille < 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The row's background and selection as for every cell, without the text.
    QStyleOptionViewItem background = option;
    // initStyleOption sets the text from the model, so the text can be cleared only after it.
    initStyleOption(&background, index);
    background.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    // Cell height 24 and font height 16 give min(20, 18) = 18, centred with 3 above and below.
    const int height = qMin(option.rect.height() - 4, option.fontMetrics.height() + 2);
    const QRectF bar(option.rect.left() + 4, option.rect.top() + (option.rect.height() - height) / 2.0,
                     qMax(0, option.rect.width() - 8), height);
    const qreal radius = height / 2.0;
    QPainterPath track;
    track.addRoundedRect(bar, radius, radius);
    // A bar 100 wide at 250 per mille is filled for 25.
    const QRectF filled(bar.left(), bar.top(), bar.width() * perMille / 1000.0, bar.height());

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    // On the selection's accent the track is white, or the fill would not show against it.
    const bool selected = option.state & QStyle::State_Selected;
    painter->fillPath(track, selected ? QColor(Qt::white) : QColor(0xE3, 0xE8, 0xEE));
    // The gradient spans the whole bar, so a part-filled bar shows only the first part of the
    // blend.
    QLinearGradient gradient(bar.topLeft(), bar.topRight());
    gradient.setColorAt(0, start_);
    gradient.setColorAt(1, end_);
    // The clip cuts the rounded track at the fill's edge; it also limits the white text below.
    painter->setClipRect(filled);
    painter->fillPath(track, gradient);

    const QString text = index.data(Qt::DisplayRole).toString();
    painter->setFont(option.font);
    painter->setPen(Qt::white);
    painter->drawText(bar, Qt::AlignCenter, text);
    QPainterPath rest;
    rest.addRect(bar);
    QPainterPath fill;
    fill.addRect(filled);
    // This clip replaces the former one and leaves only the unfilled part for the dark text.
    painter->setClipPath(rest.subtracted(fill));
    painter->setPen(SkinColour::kText);
    painter->drawText(bar, Qt::AlignCenter, text);
    // Without the restore, clip, pen and font would carry over to the next cell.
    painter->restore();
}

QSize TransferBarDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const QSize base = QStyledItemDelegate::sizeHint(option, index);
    // With font height 16 the row is at least 24 high, which leaves paint its full bar height of
    // 18.
    return {base.width(), qMax(base.height(), option.fontMetrics.height() + 8)};
}
