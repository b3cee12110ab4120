/*
 * Keeps a listing in order by comparing pairs of source rows. Sorting, setting a model, a model
 * reset and a layout change read the facts and name key of each row into two vectors indexed by
 * source row, which lessThan then uses. When rows are inserted, removed or changed the vectors are
 * emptied, and comparisons ask the model until the next full read. What they hold must never
 * outlive a change to its row.
 */
#include "core/listing/entry_sort_proxy.h"

#include "core/listing/entry_list_model.h"

namespace {

template <typename T> int Compare(const T &a, const T &b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

EntrySortProxy::EntrySortProxy(QObject *parent) : QSortFilterProxyModel(parent) {
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
    // There is no source model yet, so this only sets the column and direction in which the first
    // one will be sorted.
    sort(EntryListModel::NameColumn, Qt::AscendingOrder);
}

void EntrySortProxy::SortByColumn(int column) {
    Qt::SortOrder order = sortOrder();
    if (column == sortColumn())
        order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    sort(column, order);
}

bool EntrySortProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const {
    const std::size_t leftRow = std::size_t(left.row()), rightRow = std::size_t(right.row());
    const bool remembered = leftRow < facts_.size() && rightRow < facts_.size();
    const RowFacts a = remembered ? facts_[leftRow] : FactsOf(left);
    const RowFacts b = remembered ? facts_[rightRow] : FactsOf(right);
    // The view reverses this order when descending; flipping these two keys keeps them on top.
    const bool ascending = sortOrder() == Qt::AscendingOrder;
    // When descending, the base class puts left first if lessThan(right, left) holds. For ".."
    // against a file, that call has a.parent false and ascending false; they are equal, so it
    // returns true and ".." stays on top.
    if (a.parent != b.parent)
        return a.parent == ascending;
    if (a.folder != b.folder)
        return a.folder == ascending;

    int order = 0;
    switch (left.column()) {
    case EntryListModel::DateColumn:
        order = Compare(a.date, b.date);
        break;
    case EntryListModel::SizeColumn:
        order = Compare(a.size, b.size);
        break;
    default:
        break;
    }
    // Sorting by name gets here with order still 0, as do equal dates or sizes.
    if (order == 0)
        order = CompareNames(left, right);
    return order < 0;
}

EntrySortProxy::RowFacts EntrySortProxy::FactsOf(const QModelIndex &index) const {
    RowFacts facts;
    facts.parent = index.data(EntryListModel::IsParentRole).toBool();
    facts.folder = index.data(EntryListModel::IsFolderRole).toBool();
    if (!index.data(EntryListModel::IsCompanyFolderRole).toBool())
        facts.date = index.data(EntryListModel::ModifiedRole).toDouble();
    // An entry without a size gives an invalid value, which toLongLong turns into 0.
    facts.size = index.data(EntryListModel::SizeRole).toLongLong();
    return facts;
}

void EntrySortProxy::RememberRows(const QAbstractItemModel *model) {
    // Emptied first, so a null model leaves no facts of the previous one behind.
    ForgetRows();
    if (!model)
        return;
    const int rows = model->rowCount();
    nameKeys_.reserve(std::size_t(rows));
    facts_.reserve(std::size_t(rows));
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = model->index(row, EntryListModel::NameColumn);
        facts_.push_back(FactsOf(index));
        nameKeys_.push_back(collator_.sortKey(NameOf(index)));
    }
}

void EntrySortProxy::ForgetRows() {
    nameKeys_.clear();
    facts_.clear();
}

void EntrySortProxy::setSourceModel(QAbstractItemModel *model) {
    // Without this, later changes in the old model would still refill or empty vectors that
    // describe the new one.
    if (sourceModel())
        disconnect(sourceModel(), nullptr, this, nullptr);
    // Connected before the base class connects, so the facts are current when it re-sorts.
    RememberRows(model);
    if (model) {
        const auto remember = [this, model] { RememberRows(model); };
        connect(model, &QAbstractItemModel::modelReset, this, remember);
        connect(model, &QAbstractItemModel::layoutChanged, this, remember);
        // Inserting or removing can shift the source rows, so remembered positions no longer fit.
        // A fresh read here would go over the whole model for each entry a listing adds.
        const auto forget = [this] { ForgetRows(); };
        connect(model, &QAbstractItemModel::rowsInserted, this, forget);
        connect(model, &QAbstractItemModel::rowsRemoved, this, forget);
        connect(model, &QAbstractItemModel::dataChanged, this, forget);
    }
    QSortFilterProxyModel::setSourceModel(model);
}

void EntrySortProxy::sort(int column, Qt::SortOrder order) {
    RememberRows(sourceModel());
    QSortFilterProxyModel::sort(column, order);
}

QString EntrySortProxy::NameOf(const QModelIndex &index) const {
    // Folded here, not by the collator: not every collation backend ignores case in its keys.
    return index.siblingAtColumn(EntryListModel::NameColumn).data(Qt::DisplayRole).toString().toCaseFolded();
}

int EntrySortProxy::CompareNames(const QModelIndex &left, const QModelIndex &right) const {
    const std::size_t leftRow = std::size_t(left.row()), rightRow = std::size_t(right.row());
    if (leftRow < nameKeys_.size() && rightRow < nameKeys_.size())
        return nameKeys_[leftRow].compare(nameKeys_[rightRow]);
    return collator_.compare(NameOf(left), NameOf(right));
}
