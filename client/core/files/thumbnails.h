#pragma once

#include <QObject>
#include <QStringList>

class EntryListModel;
class FileDownloads;
class StorageSession;

// Thumbnails of the pictures of a listing in thumbnail view: the server makes each one on
// request, it is downloaded into the cache folder and the list shows it framed in place of
// the type icon. A new listing stops the fetch of the old one.
class ThumbnailFetcher : public QObject {
    Q_OBJECT
public:
    ThumbnailFetcher(StorageSession &session, FileDownloads &downloads, EntryListModel &model,
                     QObject *parent = nullptr);

    // `names` are the picture captions in list order.
    void FetchThumbnails(const QStringList &names);

private:
    void FetchOne(const QString &name);

    StorageSession &session_;
    FileDownloads &downloads_;
    EntryListModel &model_;
    int listingGeneration_ = 0;
};
