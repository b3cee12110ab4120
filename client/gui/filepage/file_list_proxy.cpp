/*
 * Adds what the views draw to the sorted entries: each role is either answered here or passed on
 * to the base proxy. Thumbnail mode and the drop target are plain state; changing one announces
 * the whole table as changed, so that the views ask for their data again.
 */
#include "gui/filepage/file_list_proxy.h"

#include "core/listing/entry_list_model.h"
#include "core/util/tables.h"
#include "gui/filepage/transfer_progress_bar.h"

#include <QGuiApplication>
#include <QPalette>

// Replaces one character by one, so the length stays the same. A line feed, 0x0A, becomes 0x2400 +
// 0x0A = 0x240A; DEL lies outside that run and gets 0x2421, and the Unicode line breaks share
// 0x2424.
QString SingleLineName(const QString &name) {
    QString shown = name;
    for (QChar &c : shown) {
        const ushort code = c.unicode();
        if (code < 0x20)
            c = QChar(0x2400 + code);
        else if (code == 0x7F)
            c = QChar(0x2421);
        else if (code == 0x2028 || code == 0x2029 || code == 0x85)
            c = QChar(0x2424);
    }
    return shown;
}

FileListProxy::FileListProxy(const QString &skinFolder, QObject *parent)
    : EntrySortProxy(parent), icons_(skinFolder),
      dropColor_(ColorFromViewInt(GetViewIntOr(QStringLiteral("movefile.color"), 0x808080))) {}

void FileListProxy::SetThumbnailView(bool on) {
    if (on == thumbnailView_)
        return;
    thumbnailView_ = on;
    AnnounceAll();
}

void FileListProxy::SetDropTarget(const QString &name) {
    // A drag reports the same entry many times while it moves; without this test each report would
    // redraw the list.
    if (name == dropTarget_)
        return;
    dropTarget_ = name;
    AnnounceAll();
}

void FileListProxy::AnnounceAll() {
    // An empty table has no valid corner indexes to announce.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

QVariant FileListProxy::data(const QModelIndex &index, int role) const {
    if (!index.isValid())
        return {};
    const bool nameColumn = index.column() == EntryListModel::NameColumn;
    switch (role) {
    case Qt::DisplayRole:
        return nameColumn ? SingleLineName(EntrySortProxy::data(index, role).toString())
                          : EntrySortProxy::data(index, role);
    case Qt::ToolTipRole:
        // Built from the display text, so a name the view cuts short can be read in full.
        return nameColumn ? SingleLineName(EntrySortProxy::data(index, Qt::DisplayRole).toString())
                          : QVariant();
    case Qt::DecorationRole:
        return nameColumn ? Decoration(index) : QVariant();
    case Qt::TextAlignmentRole:
        if (index.column() == EntryListModel::SizeColumn && !thumbnailView_)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return EntrySortProxy::data(index, role);
    case Qt::ForegroundRole:
        if (index.data(EntryListModel::IsCutRole).toBool())
            return QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
        return EntrySortProxy::data(index, role);
    case Qt::BackgroundRole:
        // Compares the raw name, not the one-line form on display, which may differ from it.
        if (!dropTarget_.isEmpty() && index.data(EntryListModel::NameRole).toString() == dropTarget_)
            return QBrush(dropColor_);
        return EntrySortProxy::data(index, role);
    default:
        return EntrySortProxy::data(index, role);
    }
}

QVariant FileListProxy::Decoration(const QModelIndex &index) const {
    const QString iconName = index.data(EntryListModel::IconNameRole).toString();
    // Tested before the cut state: in thumbnail view a cut entry keeps its normal picture and is
    // told apart by its text colour.
    if (thumbnailView_)
        return icons_.Thumbnail(iconName, index.data(EntryListModel::ThumbnailPathRole).toString());
    if (index.data(EntryListModel::IsCutRole).toBool())
        return icons_.CutIcon(iconName);
    return icons_.Icon(iconName);
}
