#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QSet>

class FolderListing;
class TFileFoundData;

// The entries of the current listing as the file list shows them: name, date (server time
// shown in local time) and size columns, plus the roles the view draws from. Icons travel
// as names so this stays free of the GUI: the keys below for the storage's own pictures,
// else the freedesktop icon name of the file's type.
class EntryListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn, DateColumn, SizeColumn, ColumnCount };
    enum Role {
        NameRole = Qt::UserRole + 1, // the name on the server
        DateTextRole,                // "companyfolderdisplay" for a company folder; empty for ".."
        SizeRole,                    // qint64; invalid for ".." and company folders
        IsFolderRole,
        IsParentRole,
        IsSharedRole,
        IsCompanyFolderRole,
        ModifiedRole,      // TDateTime, server time
        IconNameRole,      // one of the keys below, or a freedesktop icon name
        IsCutRole,         // marked by a cut to the clipboard
        ThumbnailPathRole, // local picture file; empty when none was fetched
    };

    static inline const QString kParentIcon = QStringLiteral("entry-parent");
    static inline const QString kFolderIcon = QStringLiteral("entry-folder");
    static inline const QString kSharedFolderIcon = QStringLiteral("entry-shared-folder");
    static inline const QString kCompanyFolderIcon = QStringLiteral("entry-company-folder");
    static inline const QString kMp3Icon = QStringLiteral("entry-mp3");

    explicit EntryListModel(const FolderListing &listing, QObject *parent = nullptr);

    // The picture of a plain folder or file by its name (MP3 files have their own; other
    // files the icon theme's for their type, found by name alone).
    static QString IconNameFor(const QString &name, bool folder);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The names the clipboard marks as cut; kept across listings.
    void SetCutNames(const QSet<QString> &names);
    const QSet<QString> &CutNames() const { return cutNames_; }
    // The fetched picture for the entry `name`; forgotten when the next listing starts.
    void SetThumbnail(const QString &name, const QString &localPath);

private:
    QVariant ColumnText(const TFileFoundData &entry, int column) const;
    QString IconName(const TFileFoundData &entry) const;
    void AnnounceRows(int first, int last, int role);

    const FolderListing &listing_;
    QSet<QString> cutNames_;
    QHash<QString, QString> thumbnails_;
};
