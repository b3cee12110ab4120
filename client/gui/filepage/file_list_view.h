#pragma once

#include <QTreeView>

// The report view of the file list: rows of name, date and size, no tree decoration and
// never a horizontal scroll bar (the name column takes what is left).
class FileListView : public QTreeView {
    Q_OBJECT
public:
    static constexpr int kMinNameWidth = 20;
    static constexpr int kDateWidth = 100;
    static constexpr int kSizeWidth = 70;
    static constexpr int kDatePadding = 12;

    explicit FileListView(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;
    // The date column's width for the list's font: never below kDateWidth.
    int DateWidth() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void SizeColumns();
};
