#pragma once

#include <QImage>
#include <QString>

// Loads the JPEG file and draws it at the top left corner of `bitmap` (a null bitmap takes
// the picture's size). False, with the reason in `error` and the bitmap unchanged, when the
// file cannot be read as a JPEG picture.
bool LoadJpegInto(QImage &bitmap, const QString &file, QString *error);
