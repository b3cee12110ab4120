#pragma once

#include "core/listing/entry_sort_proxy.h"
#include "gui/filepage/file_list_icons.h"

#include <QColor>

// The sorted entries with what the views draw: icons (small ones, or framed pictures in
// thumbnail view), the dimmed look of cut entries, the drop target's highlight, and names
// kept on one line whatever characters the server sent.
class FileListProxy : public EntrySortProxy {
    Q_OBJECT
public:
    explicit FileListProxy(const QString &skinFolder, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void SetThumbnailView(bool on);
    bool ThumbnailView() const { return thumbnailView_; }
    // The entry a drag hovers over; empty for none.
    void SetDropTarget(const QString &name);
    QString DropTarget() const { return dropTarget_; }
    void ForgetThumbnails() { icons_.ForgetThumbnails(); }

    FileListIcons &Icons() { return icons_; }

private:
    QVariant Decoration(const QModelIndex &index) const;
    void AnnounceAll();

    mutable FileListIcons icons_;
    bool thumbnailView_ = false;
    QString dropTarget_;
    QColor dropColor_; // "movefile.color": the entry files would be dropped into
};

// A name as one line of text: line breaks and other control characters become their
// visible stand-ins (U+2400 block), everything else stays as the server sent it.
QString SingleLineName(const QString &name);
