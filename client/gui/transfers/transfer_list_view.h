#pragma once

#include <QString>
#include <QTreeView>

// The transfer list's view: rows without a tree, and a short note in the empty list so that an
// empty page says what it is for.
class TransferListView : public QTreeView {
    Q_OBJECT
public:
    explicit TransferListView(QWidget *parent = nullptr);

    void SetEmptyText(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString emptyText_;
};
