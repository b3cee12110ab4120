/*
 * Decodes the whole picture before touching the caller's image, so a failed read leaves that image
 * as it was.
 */
#include "gui/common/jpeg_picture.h"

#include <QImageReader>
#include <QPainter>

bool LoadJpegInto(QImage &bitmap, const QString &file, QString *error) {
    QImageReader reader(file, "jpeg");
    reader.setDecideFormatFromContent(false);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        *error = QStringLiteral("Cannot load \"%1\": %2").arg(file, reader.errorString());
        return false;
    }
    if (bitmap.isNull()) {
        bitmap = picture;
        return true;
    }
    // Painting keeps the existing image's size: what reaches past its edges is cut off.
    QPainter painter(&bitmap);
    painter.drawImage(0, 0, picture);
    return true;
}
