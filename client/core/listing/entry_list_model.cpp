/*
 * Presents the entries of a FolderListing as a flat table that cannot be edited. The model keeps
 * no copy of the entries: data() reads the listing at the moment of the call, and the listing's
 * paired signals become the begin and end calls that Qt requires around a change of rows. Only the
 * cut names and the thumbnail paths are stored here, both looked up by entry name, and their
 * setters announce the affected rows through AnnounceRows. The listing is held by reference, so it
 * must outlive the model.
 */
#include "core/listing/entry_list_model.h"

#include "core/listing/folder_listing.h"
#include "core/listing/size_text.h"
#include "core/util/tables.h"

#include <QMimeDatabase>

EntryListModel::EntryListModel(const FolderListing &listing, QObject *parent)
    : QAbstractTableModel(parent), listing_(listing) {
    // The begin call has to run while the listing still holds the old entries and the end call
    // once it holds the new ones; the listing emits these signals on either side of the
    // assignment.
    connect(&listing, &FolderListing::aboutToReplaceEntries, this, [this] { beginResetModel(); });
    connect(&listing, &FolderListing::entriesReplaced, this, [this] { endResetModel(); });
    // Pictures are keyed by name alone, so one kept from the last folder would turn up on an entry
    // of the same name in the next.
    connect(&listing, &FolderListing::listingStarted, this, [this] { thumbnails_.clear(); });
    connect(&listing, &FolderListing::aboutToAddEntry, this,
            [this](int index) { beginInsertRows(QModelIndex(), index, index); });
    connect(&listing, &FolderListing::entryAdded, this, [this] { endInsertRows(); });
}

// Entries have no children, so a valid parent has no rows.
int EntryListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(listing_.Entries().size());
}

int EntryListModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant EntryListModel::data(const QModelIndex &index, int role) const {
    // An index can outlast the entry it was made for, since the listing may have been emptied
    // meanwhile; such a row gives an invalid value instead of a read past the end.
    if (!index.isValid() || index.row() >= listing_.Entries().size() || index.column() >= ColumnCount)
        return {};
    const TFileFoundData &entry = listing_.Entries().at(index.row());
    const bool parent = entry.Name() == FolderListing::kParentName;
    switch (role) {
    case Qt::DisplayRole:
        return ColumnText(entry, index.column());
    case NameRole:
        return entry.Name();
    case DateTextRole:
        return ColumnText(entry, DateColumn);
    case SizeRole:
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
    case IconNameRole:
        return IconName(entry);
    case IsCutRole:
        return cutNames_.contains(entry.Name());
    case ThumbnailPathRole:
        return thumbnails_.value(entry.Name());
    default:
        return {};
    }
}

QVariant EntryListModel::ColumnText(const TFileFoundData &entry, int column) const {
    const bool parent = entry.Name() == FolderListing::kParentName;
    switch (column) {
    case NameColumn:
        return listing_.DisplayName(entry.Name(), false);
    case DateColumn:
        if (entry.companyFolder)
            return GetText(QStringLiteral("companyfolderdisplay"));
        return parent ? QString() : FormatServerTime(listing_.TimeDifference(), entry.Modified());
    default:
        return parent || entry.companyFolder ? QString() : FormatSize(entry.Size());
    }
}

// The order of the tests decides: a shared company folder gets the company picture, and a shared
// file falls through to the picture for its name.
QString EntryListModel::IconName(const TFileFoundData &entry) const {
    if (entry.Name() == FolderListing::kParentName)
        return kParentIcon;
    if (entry.companyFolder)
        return kCompanyFolderIcon;
    if (entry.shared && entry.IsFolder())
        return kSharedFolderIcon;
    return IconNameFor(entry.Name(), entry.IsFolder());
}

QString EntryListModel::IconNameFor(const QString &name, bool folder) {
    // Tested before the name, so a folder called "live.mp3" still gets the folder picture.
    if (folder)
        return kFolderIcon;
    if (name.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive))
        return kMp3Icon;
    // By name only: the file is on the server, there is nothing local to look into.
    return QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).iconName();
}

QVariant EntryListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case NameColumn:
        return GetText(QStringLiteral("filenamecol"));
    case DateColumn:
        return GetText(QStringLiteral("filedatecol"));
    case SizeColumn:
        return GetText(QStringLiteral("filesizecol"));
    default:
        return {};
    }
}

void EntryListModel::SetCutNames(const QSet<QString> &names) {
    if (names == cutNames_)
        return;
    cutNames_ = names;
    // With no rows the last row would be -1, for which there is no valid index.
    if (rowCount() > 0)
        AnnounceRows(0, rowCount() - 1, IsCutRole);
}

void EntryListModel::SetThumbnail(const QString &name, const QString &localPath) {
    // Stored before the rows are announced, because a view may ask for the path as soon as
    // dataChanged arrives.
    thumbnails_.insert(name, localPath);
    const QList<TFileFoundData> &entries = listing_.Entries();
    // There is no stop at the first match: entries with the same name share the picture, and each
    // of their rows is announced.
    for (int row = 0; row < entries.size(); ++row)
        if (entries.at(row).Name() == name)
            AnnounceRows(row, row, ThumbnailPathRole);
}

void EntryListModel::AnnounceRows(int first, int last, int role) {
    emit dataChanged(index(first, 0), index(last, ColumnCount - 1), {role});
}

QHash<int, QByteArray> EntryListModel::roleNames() const {
    QHash<int, QByteArray> names = QAbstractTableModel::roleNames();
    names.insert(NameRole, "name");
    names.insert(DateTextRole, "dateText");
    names.insert(SizeRole, "size");
    names.insert(IsFolderRole, "isFolder");
    names.insert(IsParentRole, "isParent");
    names.insert(IsSharedRole, "isShared");
    names.insert(IsCompanyFolderRole, "isCompanyFolder");
    names.insert(ModifiedRole, "modified");
    names.insert(IconNameRole, "iconName");
    names.insert(IsCutRole, "isCut");
    names.insert(ThumbnailPathRole, "thumbnailPath");
    return names;
}
