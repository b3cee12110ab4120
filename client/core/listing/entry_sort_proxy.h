#pragma once

#include <QCollator>
#include <QSortFilterProxyModel>
#include <vector>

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
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    void setSourceModel(QAbstractItemModel *model) override;

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    int CompareNames(const QModelIndex &left, const QModelIndex &right) const;
    QString NameOf(const QModelIndex &index) const;

    QCollator collator_;
    // The collation keys of the names by source row, made once per sort: comparing two keys
    // is far cheaper than collating two names. Emptied whenever the rows change.
    std::vector<QCollatorSortKey> nameKeys_;
};
