#pragma once

#include <QAbstractListModel>

class TFolderListing;

// The entries of the current listing as the file list shows them: display name, date text
// (server time shown in local time), size, and the flags the list draws icons from.
class EntryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        NameRole = Qt::UserRole + 1, // the name on the server
        DateTextRole,                // "companyfolderdisplay" for a company folder; empty for ".."
        SizeRole,                    // qint64; invalid for ".." and company folders
        IsFolderRole,
        IsParentRole,
        IsSharedRole,
        IsCompanyFolderRole,
        ModifiedRole, // TDateTime, server time
    };

    explicit EntryListModel(const TFolderListing &listing, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    const TFolderListing &listing_;
};
