/*
 * A flat, read-only tree view with single-row selection that paints a note over its viewport while
 * the model has no rows.
 */
#include "gui/transfers/transfer_list_view.h"

#include "gui/skin/skin_style.h"

#include <QPainter>

TransferListView::TransferListView(QWidget *parent) : QTreeView(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // Lets the view measure one row for all, so every row must have the same height.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setAlternatingRowColors(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
}

void TransferListView::SetEmptyText(const QString &text) {
    emptyText_ = text;
    // The note is painted on the viewport, so updating the frame widget alone would not redraw it.
    viewport()->update();
}

void TransferListView::paintEvent(QPaintEvent *event) {
    // The base paints first, or its background would cover the note.
    QTreeView::paintEvent(event);
    if (!model() || model()->rowCount() > 0 || emptyText_.isEmpty())
        return;
    QPainter painter(viewport());
    painter.setPen(SkinColour::kSecondaryText);
    const QRect area = viewport()->rect().adjusted(24, 24, -24, -24);
    painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, emptyText_);
}
