#include "gui/filepage/file_list_icons.h"

#include "core/listing/entry_list_model.h"
#include "core/util/log.h"
#include "gui/common/jpeg_picture.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPainter>
#include <QStandardPaths>

namespace {

struct OwnIcon {
    const QString &iconName;
    const char *file;      // icon_<file>.png in the skin folder
    const char *themeName; // stands in while the file is missing
};

const OwnIcon kOwnIcons[] = {
    {EntryListModel::kParentIcon, "parent", "go-up"},
    {EntryListModel::kFolderIcon, "folder", "folder"},
    {EntryListModel::kSharedFolderIcon, "shared", "folder-publicshare"},
    {EntryListModel::kCompanyFolderIcon, "company", "folder-remote"},
    {EntryListModel::kMp3Icon, "mp3", "audio-x-generic"},
};

const OwnIcon *FindOwnIcon(const QString &iconName) {
    for (const OwnIcon &own : kOwnIcons)
        if (own.iconName == iconName)
            return &own;
    return nullptr;
}

QImage EmptyFramedPicture() {
    QImage picture(FileListIcons::kThumbnailSize, FileListIcons::kThumbnailSize, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    return picture;
}

void DrawFrame(QImage &picture) {
    QPainter painter(&picture);
    painter.setPen(QColor::fromRgb(FileListIcons::kFrameColor));
    painter.drawRect(0, 0, picture.width() - 1, picture.height() - 1);
}

// Platforms without a desktop (offscreen, a bare X server) name no icon theme, or only
// "hicolor", which holds no file type pictures, and may search no system folder: use an
// installed theme then, so file types still get their pictures.
void EnsureIconTheme() {
    if (!QIcon::themeName().isEmpty() && QIcon::hasThemeIcon(QStringLiteral("text-x-generic")))
        return;
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString &data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        if (!paths.contains(data + QStringLiteral("/icons")))
            paths << data + QStringLiteral("/icons");
    QIcon::setThemeSearchPaths(paths);
    for (const char *theme : {"Adwaita", "breeze", "hicolor"})
        for (const QString &path : paths)
            if (QFileInfo::exists(path + QLatin1Char('/') + QLatin1String(theme) +
                                  QStringLiteral("/index.theme"))) {
                QIcon::setThemeName(QLatin1String(theme));
                return;
            }
}

// The icon theme's picture of a file type, else of its kind ("text-plain" falls back to
// "text-x-generic"), else of any file.
QIcon ThemeIconForType(const QString &iconName) {
    // A theme without the name still gives a non-null icon that draws nothing: ask first.
    if (QIcon::hasThemeIcon(iconName))
        return QIcon::fromTheme(iconName);
    const QString mimeName =
        QString(iconName).replace(iconName.indexOf(QLatin1Char('-')), 1, QLatin1Char('/'));
    const QMimeType type = QMimeDatabase().mimeTypeForName(mimeName);
    if (type.isValid() && QIcon::hasThemeIcon(type.genericIconName()))
        return QIcon::fromTheme(type.genericIconName());
    return QIcon::fromTheme(QStringLiteral("text-x-generic"));
}

} // namespace

bool IsThumbnailPictureName(const QString &name) {
    for (const char *extension : {".jpg", ".jpeg", ".gif", ".png", ".bmp"})
        if (name.endsWith(QLatin1String(extension), Qt::CaseSensitive))
            return true;
    return false;
}

FileListIcons::FileListIcons(const QString &skinFolder) : skinFolder_(skinFolder) {
    EnsureIconTheme();
}

QString FileListIcons::SkinFileFor(const QString &iconName) const {
    const OwnIcon *own = FindOwnIcon(iconName);
    if (!own)
        return {};
    return skinFolder_ + QStringLiteral("/icon_") + QLatin1String(own->file) + QStringLiteral(".png");
}

QIcon FileListIcons::LoadIcon(const QString &iconName) const {
    if (const OwnIcon *own = FindOwnIcon(iconName)) {
        const QString file = SkinFileFor(iconName);
        if (QFileInfo::exists(file)) {
            // QIcon finds the "@2x" files beside them by itself.
            QIcon icon(file);
            const QString large = QString(file).replace(QStringLiteral(".png"), QStringLiteral("_32.png"));
            if (QFileInfo::exists(large))
                icon.addFile(large);
            return icon;
        }
        return ThemeIconForType(QLatin1String(own->themeName));
    }
    return ThemeIconForType(iconName);
}

QIcon FileListIcons::Icon(const QString &iconName) {
    auto found = icons_.constFind(iconName);
    if (found == icons_.constEnd())
        found = icons_.insert(iconName, LoadIcon(iconName));
    return *found;
}

QIcon FileListIcons::CutIcon(const QString &iconName) {
    auto found = cutIcons_.constFind(iconName);
    if (found != cutIcons_.constEnd())
        return *found;
    const QIcon normal = Icon(iconName);
    QIcon dimmed;
    for (const int size : {16, 32, kThumbnailSize})
        dimmed.addPixmap(normal.pixmap(size, QIcon::Disabled));
    return *cutIcons_.insert(iconName, dimmed);
}

QIcon FileListIcons::Thumbnail(const QString &iconName, const QString &thumbnailPath) {
    // A picture whose thumbnail has not come yet shows its type's icon meanwhile.
    const QString key = thumbnailPath.isEmpty() ? iconName : QStringLiteral("file:") + thumbnailPath;
    auto found = thumbnails_.constFind(key);
    if (found != thumbnails_.constEnd())
        return *found;
    QImage picture = EmptyFramedPicture();
    if (!thumbnailPath.isEmpty()) {
        QString error;
        if (!LoadJpegInto(picture, thumbnailPath, &error))
            Log(QStringLiteral("LoadJpegToBitmap failed, filename = ") + thumbnailPath);
    } else {
        const int offset = kThumbnailSize / 2 - kThumbnailIconSize / 2;
        QPainter painter(&picture);
        Icon(iconName).paint(&painter, QRect(offset, offset, kThumbnailIconSize, kThumbnailIconSize));
    }
    DrawFrame(picture);
    return *thumbnails_.insert(key, QIcon(QPixmap::fromImage(picture)));
}
