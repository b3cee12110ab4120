/*
 * Presents a TFolderListing as a flat Qt list model without copying its entries. The listing's
 * signals come in pairs around a change, and the constructor maps them to the begin and end calls
 * that views need around a reset or an insertion. Reads go straight to the listing, so it must
 * outlive the model.
 */
#include "entry_list_model.h"

#include "folder_listing.h"
#include "tables.h"

EntryListModel::EntryListModel(const TFolderListing &listing, QObject *parent)
    : QAbstractListModel(parent), listing_(listing) {
    // These signals must arrive directly, not queued: the begin call has to run while the entries
    // are still unchanged.
    connect(&listing, &TFolderListing::aboutToClear, this, [this] { beginResetModel(); });
    connect(&listing, &TFolderListing::cleared, this, [this] { endResetModel(); });
    connect(&listing, &TFolderListing::aboutToAddEntry, this,
            [this](int index) { beginInsertRows(QModelIndex(), index, index); });
    connect(&listing, &TFolderListing::entryAdded, this, [this] { endInsertRows(); });
}

int EntryListModel::rowCount(const QModelIndex &parent) const {
    // A flat list has rows only under the invalid root index; an entry has no children.
    return parent.isValid() ? 0 : int(listing_.Entries().size());
}

QVariant EntryListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= listing_.Entries().size())
        return {};
    const TFileFoundData &entry = listing_.Entries().at(index.row());
    const bool parent = entry.Name() == TFolderListing::kParentName;
    switch (role) {
    case Qt::DisplayRole:
        return listing_.DisplayName(entry.Name(), false);
    case NameRole:
        return entry.Name();
    case DateTextRole:
        if (entry.companyFolder)
            return GetText(QStringLiteral("companyfolderdisplay"));
        return parent ? QString() : FormatServerTime(listing_.TimeDifference(), entry.Modified());
    case SizeRole:
        // An invalid value, not 0, lets the list tell "no size" from an empty file.
        if (parent || entry.companyFolder)
            return {};
        return entry.Size();
    case IsFolderRole:
        return entry.IsFolder();
    case IsParentRole:
        return parent;
    case IsSharedRole:
        return entry.shared;
    case IsCompanyFolderRole:
        return entry.companyFolder;
    case ModifiedRole:
        return entry.Modified();
    default:
        return {};
    }
}

QHash<int, QByteArray> EntryListModel::roleNames() const {
    // Starting from the base names keeps the standard ones, such as "display", available beside
    // the added roles.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(NameRole, "name");
    names.insert(DateTextRole, "dateText");
    names.insert(SizeRole, "size");
    names.insert(IsFolderRole, "isFolder");
    names.insert(IsParentRole, "isParent");
    names.insert(IsSharedRole, "isShared");
    names.insert(IsCompanyFolderRole, "isCompanyFolder");
    names.insert(ModifiedRole, "modified");
    return names;
}
