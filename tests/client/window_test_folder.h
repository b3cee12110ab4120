#pragma once

// A private copy of the shipped program folder (tables and pictures) whose text and view
// keys and pictures a test may change; the program folder points at it while it exists.
#include "core/util/process_services.h"
#include "core/util/tables.h"
#include "gui/skin/skin_pictures.h"
#include "test_support.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <filesystem>
#include <optional>

class WindowTestFolder {
public:
    WindowTestFolder() : root_(QString::fromStdString(dir_.path().string()) + "/") {
        std::filesystem::create_directories(dir_.path() / "data");
        std::filesystem::copy(testsupport::SourceDir() / "data" / "z2", dir_.path() / "data" / "z2",
                              std::filesystem::copy_options::recursive);
        SetProgramFolderOverride(root_);
        Reload();
    }
    ~WindowTestFolder() {
        SetProgramFolderOverride({});
        Reload();
    }

    const QString &Root() const { return root_; }

    void SetText(const QString &key, const QString &value) { SetKey(kTextTableName, key, value); }
    void SetView(const QString &key, const QString &value) { SetKey(kViewTableName, key, value); }
    void RemoveView(const QString &key) { SetKey(kViewTableName, key, std::nullopt); }
    void RemovePicture(const QString &fileName) {
        QFile::remove(root_ + "data/z2/skin/" + fileName);
        Reload();
    }

private:
    static void Reload() {
        ReloadTables();
        ClearSkinPictureCache();
    }

    // Drops every line of the key and appends the new value, if any.
    void SetKey(const char *table, const QString &key, const std::optional<QString> &value) {
        QFile file(root_ + table);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
        file.close();
        const QRegularExpression ofKey("^\\s*" + QRegularExpression::escape(key) + "\\s*=");
        lines.removeIf([&](const QString &line) { return ofKey.match(line).hasMatch(); });
        if (value)
            lines << key + "=" + *value;
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(lines.join('\n').toUtf8() + "\n");
        file.close();
        Reload();
    }

    testsupport::TempDir dir_;
    QString root_;
};
