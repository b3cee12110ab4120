#pragma once

// A folder tree on the reference server's disk, written and read back by tests.
#include "test_support.h"

#include <QString>
#include <QStringList>
#include <filesystem>

// "name" is a file (holding "content of name"), "name/" a folder; parents come first.
inline void MakeTree(const std::filesystem::path &folder, const QStringList &tree) {
    std::filesystem::create_directories(folder);
    for (const QString &entry : tree) {
        if (entry.endsWith('/'))
            std::filesystem::create_directories(folder / entry.chopped(1).toStdString());
        else
            testsupport::WriteFile(folder / entry.toStdString(), "content of " + entry.toStdString());
    }
}

// The tree below `folder` in the same form, sorted.
inline QStringList TreeOf(const std::filesystem::path &folder) {
    QStringList tree;
    for (const std::filesystem::directory_entry &entry :
         std::filesystem::recursive_directory_iterator(folder)) {
        const QString relative =
            QString::fromStdString(std::filesystem::relative(entry.path(), folder).string());
        tree << (entry.is_directory() ? relative + '/' : relative);
    }
    tree.sort();
    return tree;
}
