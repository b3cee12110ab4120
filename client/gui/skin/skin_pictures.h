#pragma once

#include <QBitmap>
#include <QImage>
#include <QPixmap>
#include <QString>

// Skin pictures: PNG files in data/z2/skin/ of the program folder, named by the view table.
// Exact fuchsia is the transparent key colour.

inline constexpr QRgb kSkinKeyColour = 0xFFFF00FF;

// The picture data/z2/skin/<fileName>; its "@2x" variant (devicePixelRatio 2) when the
// ratio is above 1 and that file exists. Key-coloured pixels become fully transparent.
// Null when the file is missing or unreadable. Loaded pictures are kept for the process.
QPixmap LoadSkinPicture(const QString &fileName, qreal devicePixelRatio);
// Forgets the kept pictures (tests switch program folders).
void ClearSkinPictureCache();

// A window mask: set where the image is opaque, clear where it has the key colour or is
// fully transparent.
QBitmap MaskFromKey(const QImage &image);

// The outcome of looking a picture up by its view key ("files.normal", "topLeft.bitmap").
struct SkinPictureLookup {
    QPixmap picture;     // null for "no" and on failure
    bool failed = false; // the key is missing or names a file that cannot be read
};
SkinPictureLookup LoadSkinPictureOfKey(const QString &viewKey, qreal devicePixelRatio);
