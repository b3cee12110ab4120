/*
 * Loads skin pictures from disk, makes the key colour transparent and keeps the results by path. A
 * lookup by view key finds the file name in the table, then tries the double-size file on dense
 * screens before the plain one. A null picture stands for failure throughout, and only the view
 * key lookup tells it from a picture left out on purpose.
 */
#include "gui/skin/skin_pictures.h"

#include "core/util/process_services.h"
#include "core/util/tables.h"

#include <QFileInfo>
#include <QHash>

namespace {

// Created at first use. There is no lock, and pixmaps belong to the GUI thread, so call from
// there.
QHash<QString, QPixmap> &Cache() {
    static QHash<QString, QPixmap> cache;
    return cache;
}

QString DoubleSizeName(const QString &fileName) {
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= fileName.lastIndexOf(QLatin1Char('/')))
        return fileName + QStringLiteral("@2x");
    return fileName.left(dot) + QStringLiteral("@2x") + fileName.mid(dot);
}

QImage WithKeyTransparent(const QImage &source) {
    // This format stores each pixel as one QRgb, which the cast below relies on.
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The match includes alpha, so a half-transparent fuchsia pixel stays.
            if (line[x] == kSkinKeyColour)
                line[x] = 0;
        }
    }
    return image;
}

QPixmap ReadPicture(const QString &path, qreal ratio) {
    // Checked before the cache, so a file deleted since it was loaded gives null. Failures are not
    // stored and are tried again next time.
    if (!QFileInfo(path).isFile())
        return {};
    const auto found = Cache().constFind(path);
    if (found != Cache().constEnd())
        return *found;
    const QImage image(path);
    if (image.isNull())
        return {};
    QPixmap picture = QPixmap::fromImage(WithKeyTransparent(image));
    picture.setDevicePixelRatio(ratio);
    Cache().insert(path, picture);
    return picture;
}

} // namespace

QPixmap LoadSkinPicture(const QString &fileName, qreal devicePixelRatio) {
    if (fileName.isEmpty())
        return {};
    const QString folder = ProgramFolder() + QStringLiteral("data/z2/skin/");
    if (devicePixelRatio > 1) {
        const QPixmap doubled = ReadPicture(folder + DoubleSizeName(fileName), 2);
        if (!doubled.isNull())
            return doubled;
    }
    return ReadPicture(folder + fileName, 1);
}

// Pixmaps already handed out stay valid, because they share their data by reference count.
void ClearSkinPictureCache() {
    Cache().clear();
}

QBitmap MaskFromKey(const QImage &image) {
    const QImage keyed = WithKeyTransparent(image);
    return QBitmap::fromImage(keyed.createAlphaMask(Qt::ThresholdAlphaDither | Qt::ThresholdDither));
}

SkinPictureLookup LoadSkinPictureOfKey(const QString &viewKey, qreal devicePixelRatio) {
    const QString fileName = GetView(viewKey).trimmed();
    if (fileName.compare(QStringLiteral("no"), Qt::CaseInsensitive) == 0)
        return {};
    // "no" has returned above without failure; an empty name reaches here and counts as failed.
    SkinPictureLookup result;
    result.picture = LoadSkinPicture(fileName, devicePixelRatio);
    result.failed = result.picture.isNull();
    return result;
}
