/*
 * Points the program folder at a temporary directory while one object lives, so a test can supply
 * its own tables and pictures. Every write also drops the skin picture cache, so later loads see
 * the new files. The override is global: of two objects alive together, the first one destroyed
 * would end it for both.
 */
#pragma once

// A private program folder for the skin tests: their own text and view tables and small
// pictures in data/z2/skin/.
#include "core/util/process_services.h"
#include "core/util/tables.h"
#include "gui/skin/skin_pictures.h"
#include "test_support.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>

class SkinTestFolder {
public:
    SkinTestFolder() : root_(QString::fromStdString(dir_.path().string()) + "/") {
        QDir().mkpath(root_ + "data/z2/skin");
        SetProgramFolderOverride(root_);
    }
    ~SkinTestFolder() { SetProgramFolderOverride({}); }

    const QString &Root() const { return root_; }

    // The tables are reloaded only after both files are written, so they never mix old and new.
    void UseTables(const QByteArray &strings, const QByteArray &view) {
        WriteFile("data/z2/strings.txt", strings);
        WriteFile("data/z2/view.txt", view);
        ReloadTables();
        ClearSkinPictureCache();
    }

    // A picture of one colour; saved under data/z2/skin/<name>.
    void WritePicture(const QString &name, QSize size, QColor colour) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(colour);
        WriteImage(name, image);
    }
    void WriteImage(const QString &name, const QImage &image) {
        image.save(root_ + "data/z2/skin/" + name, "PNG");
        ClearSkinPictureCache();
    }
    void WriteFile(const QString &relativePath, const QByteArray &content) {
        QFile file(root_ + relativePath);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(content);
        ClearSkinPictureCache();
    }
    // Unlike the writers, this leaves the picture cache alone.
    void Remove(const QString &relativePath) { QFile::remove(root_ + relativePath); }

private:
    // Must stay before root_, which is built from its path.
    testsupport::TempDir dir_;
    QString root_;
};
