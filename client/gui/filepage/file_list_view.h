#pragma once

#include <QTreeView>

// The report view of the file list: rows of name, date and size, no tree decoration and
// never a horizontal scroll bar (the name column takes what is left). The date and size
// columns fit the list's font and can be widened or narrowed by hand; a width set by hand
// lasts until the font changes.
class FileListView : public QTreeView {
    Q_OBJECT
public:
    static constexpr int kMinNameWidth = 20;
    static constexpr int kDateWidth = 100;
    static constexpr int kSizeWidth = 70;
    static constexpr int kDatePadding = 12;

    explicit FileListView(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;
    // The date and size columns' widths for the list's font: never below kDateWidth and
    // kSizeWidth.
    int DateWidth() const;
    int SizeWidth() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void SizeColumns();

    int handDateWidth_ = 0; // 0: none set by hand
    int handSizeWidth_ = 0;
    bool sizing_ = false;
};
