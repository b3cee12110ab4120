#pragma once

#include <QColor>
#include <QStyledItemDelegate>

// Draws the progress cell of a moving transfer as a bar with rounded ends in the view table's
// two bar colours, its percentage on it (light over the fill, dark over the track, so it reads
// at any share); other cells and rows as usual.
class TransferBarDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TransferBarDelegate(int progressColumn, QObject *parent = nullptr);

    void SetColors(const QColor &start, const QColor &end);
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    // Rows a little higher than the text, so the bar has room around it.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int progressColumn_;
    QColor start_;
    QColor end_;
};
