/*
 * Keeps listing rows in display order, using collation keys worked out before the sort rather than
 * during each comparison. sort() builds one key per source row and hands over to
 * QSortFilterProxyModel, which calls lessThan() with source indexes; on a tie lessThan() turns to
 * CompareNames(), which reads the keys. The keys are found by source row, so they go stale when
 * rows move or change, and the connections made in setSourceModel() then empty them. Without keys,
 * names are collated directly.
 */
#include "core/listing/entry_sort_proxy.h"

#include "core/listing/entry_list_model.h"

namespace {

// Works by < alone, since the difference of two distant 64-bit sizes may not fit an int.
template <typename T> int Compare(const T &a, const T &b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

EntrySortProxy::EntrySortProxy(QObject *parent) : QSortFilterProxyModel(parent) {
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
    // No source model is set yet, so this makes no keys; it records the column and direction for a
    // model set later.
    sort(EntryListModel::NameColumn, Qt::AscendingOrder);
}

void EntrySortProxy::SortByColumn(int column) {
    Qt::SortOrder order = sortOrder();
    if (column == sortColumn())
        order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    sort(column, order);
}

bool EntrySortProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const {
    // The view reverses this order when descending; flipping these two keys keeps them on top.
    const bool ascending = sortOrder() == Qt::AscendingOrder;
    const bool leftParent = left.data(EntryListModel::IsParentRole).toBool();
    // Descending, the base asks lessThan(X, P) to place P before X; for a parent entry P that
    // gives false == false, so P stays first.
    if (leftParent != right.data(EntryListModel::IsParentRole).toBool())
        return leftParent == ascending;
    const bool leftFolder = left.data(EntryListModel::IsFolderRole).toBool();
    if (leftFolder != right.data(EntryListModel::IsFolderRole).toBool())
        return leftFolder == ascending;

    int order = 0;
    switch (left.column()) {
    case EntryListModel::DateColumn: {
        // A company folder shows a text instead of its date and sorts as having none.
        const auto date = [](const QModelIndex &index) {
            return index.data(EntryListModel::IsCompanyFolderRole).toBool()
                       ? 0.0
                       : index.data(EntryListModel::ModifiedRole).toDouble();
        };
        order = Compare(date(left), date(right));
        break;
    }
    case EntryListModel::SizeColumn:
        order = Compare(left.data(EntryListModel::SizeRole).toLongLong(),
                        right.data(EntryListModel::SizeRole).toLongLong());
        break;
    default:
        break;
    }
    if (order == 0)
        order = CompareNames(left, right);
    return order < 0;
}

void EntrySortProxy::setSourceModel(QAbstractItemModel *model) {
    if (sourceModel())
        disconnect(sourceModel(), nullptr, this, nullptr);
    nameKeys_.clear();
    if (model) {
        // Connected before the base class connects its own slots: Qt calls slots in connection
        // order, so the keys are gone before the base reacts to the same signal and perhaps
        // compares rows that have shifted.
        const auto forget = [this] { nameKeys_.clear(); };
        connect(model, &QAbstractItemModel::modelReset, this, forget);
        connect(model, &QAbstractItemModel::layoutChanged, this, forget);
        connect(model, &QAbstractItemModel::rowsInserted, this, forget);
        connect(model, &QAbstractItemModel::rowsRemoved, this, forget);
        connect(model, &QAbstractItemModel::dataChanged, this, forget);
    }
    QSortFilterProxyModel::setSourceModel(model);
}

void EntrySortProxy::sort(int column, Qt::SortOrder order) {
    nameKeys_.clear();
    if (const QAbstractItemModel *model = sourceModel()) {
        nameKeys_.reserve(model->rowCount());
        for (int row = 0; row < model->rowCount(); ++row)
            nameKeys_.push_back(collator_.sortKey(NameOf(model->index(row, EntryListModel::NameColumn))));
    }
    QSortFilterProxyModel::sort(column, order);
}

QString EntrySortProxy::NameOf(const QModelIndex &index) const {
    // Folded here, not by the collator: not every collation backend ignores case in its keys.
    return index.siblingAtColumn(EntryListModel::NameColumn).data(Qt::DisplayRole).toString().toCaseFolded();
}

int EntrySortProxy::CompareNames(const QModelIndex &left, const QModelIndex &right) const {
    // A row of -1 becomes a huge unsigned number and fails the range test below.
    const std::size_t leftRow = std::size_t(left.row()), rightRow = std::size_t(right.row());
    if (leftRow < nameKeys_.size() && rightRow < nameKeys_.size())
        return nameKeys_[leftRow].compare(nameKeys_[rightRow]);
    return collator_.compare(NameOf(left), NameOf(right));
}
