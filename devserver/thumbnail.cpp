/*
 * Scales a picture into a centred 96 by 96 JPEG on white, returning false when it cannot be read,
 * is too large or cannot be saved.
 */
#include "thumbnail.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QString>

bool WriteThumbnail(const std::filesystem::path &source, const std::filesystem::path &target) {
    constexpr int kSide = 96;
    QImageReader reader(QString::fromStdString(source.string()));
    // Bound the work a hostile picture can cause: decode at most 64 megapixels.
    const QSize size = reader.size();
    // The size is asked for before decoding, and the product is widened because it could overflow
    // an int.
    if (!size.isValid() || static_cast<qint64>(size.width()) * size.height() > 64'000'000)
        return false;
    const QImage picture = reader.read();
    if (picture.isNull())
        return false;
    QImage thumb(kSide, kSide, QImage::Format_RGB32);
    thumb.fill(Qt::white);
    const QImage scaled = picture.scaled(kSide, kSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&thumb);
    // A 200 by 100 picture scales to 96 by 48 and is drawn at (0, 24).
    painter.drawImage((kSide - scaled.width()) / 2, (kSide - scaled.height()) / 2, scaled);
    painter.end();
    return thumb.save(QString::fromStdString(target.string()), "JPG", 85);
}
