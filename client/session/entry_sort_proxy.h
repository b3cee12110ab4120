#pragma once

#include <QCollator>
#include <QSortFilterProxyModel>

// The file list's order over an EntryListModel: the parent entry first and folders before
// files in both directions, then by the sort column. Names compare without regard to
// letter case, dates by their value, sizes by number; ties go by name.
class EntrySortProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit EntrySortProxy(QObject *parent = nullptr);

    // Sorting by the column that is already the sort column reverses the direction; any
    // other column keeps it.
    void SortByColumn(int column);

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    int CompareNames(const QModelIndex &left, const QModelIndex &right) const;

    QCollator collator_;
};
