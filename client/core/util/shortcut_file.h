#pragma once

#include <QString>

// A shortcut file of the open mode: INI section "shortcut" with "username", "filename"
// and "path".
struct ShortcutFile {
    bool ok = false;
    QString error; // the text shown to the user when not ok
    QString username;
    QString filename;
    QString path;
};

ShortcutFile ReadShortcutFile(const QString &file);
