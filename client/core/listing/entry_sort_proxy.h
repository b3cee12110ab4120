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
    // What the order needs of one source row.
    struct RowFacts {
        bool parent = false;
        bool folder = false;
        double date = 0; // a company folder shows a text instead of its date and sorts as having none
        qint64 size = 0;
    };
    RowFacts FactsOf(const QModelIndex &index) const;
    int CompareNames(const QModelIndex &left, const QModelIndex &right) const;
    QString NameOf(const QModelIndex &index) const;
    // Reads every row's facts and name key once, so a sort compares plain values instead
    // of asking the model and collating two names for each comparison.
    void RememberRows(const QAbstractItemModel *model);
    void ForgetRows();

    QCollator collator_;
    // By source row; emptied whenever rows come, go or change (comparisons then ask the model).
    std::vector<QCollatorSortKey> nameKeys_;
    std::vector<RowFacts> facts_;
};
