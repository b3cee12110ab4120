/*
 * Reads a shortcut file into a result that carries either its three values or an error text.
 */
#include "core/util/shortcut_file.h"

#include "core/util/ini_section.h"

#include <QFileInfo>

ShortcutFile ReadShortcutFile(const QString &file) {
    ShortcutFile result;
    // Checked apart from reading so that a missing file gets its own message.
    if (!QFileInfo::exists(file)) {
        result.error = QStringLiteral("File \"%1\" not found").arg(file);
        return result;
    }
    bool readable = false;
    const QHash<QString, QString> values = ReadIniFileSection(file, QStringLiteral("shortcut"), &readable);
    if (!readable || !QFileInfo(file).isFile()) {
        result.error = QStringLiteral("Error reading \"") + file + QStringLiteral("\"!");
        return result;
    }
    // Missing entries become empty strings and the result still counts as ok.
    result.username = values.value(QStringLiteral("username"));
    result.filename = values.value(QStringLiteral("filename"));
    result.path = values.value(QStringLiteral("path"));
    result.ok = true;
    return result;
}
