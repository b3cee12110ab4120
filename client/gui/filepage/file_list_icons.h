#pragma once

#include <QHash>
#include <QIcon>
#include <QString>

// The pictures of the file list by the model's icon names: our own for the parent entry,
// folders, shared and company folders and MP3 files (data/z2/skin/icon_<name>.png and
// icon_<name>_32.png, with the icon theme standing in while a file is missing), the icon
// theme's for the rest.
class FileListIcons {
public:
    static constexpr int kThumbnailSize = 96;
    static constexpr int kThumbnailIconSize = 32;
    // The frame of a thumbnail picture.
    static constexpr QRgb kFrameColor = 0xFFE0DFE3;

    // `skinFolder` holds the icon_<name>.png files.
    explicit FileListIcons(const QString &skinFolder);

    QIcon Icon(const QString &iconName);
    // The dimmed look of an entry marked as cut.
    QIcon CutIcon(const QString &iconName);
    // A framed 96 x 96 picture: the thumbnail file when one is given and loads, else the
    // icon centred (also for a picture still waiting for its thumbnail).
    QIcon Thumbnail(const QString &iconName, const QString &thumbnailPath);

    // Thumbnail files belong to one listing.
    void ForgetThumbnails() { thumbnails_.clear(); }

    // The file our own picture for `iconName` comes from; empty for theme icons.
    QString SkinFileFor(const QString &iconName) const;

private:
    QIcon LoadIcon(const QString &iconName) const;

    QString skinFolder_;
    QHash<QString, QIcon> icons_;
    QHash<QString, QIcon> cutIcons_;
    QHash<QString, QIcon> thumbnails_;
};

// The picture file names that get a thumbnail, by the exact case of their extension.
bool IsThumbnailPictureName(const QString &name);
