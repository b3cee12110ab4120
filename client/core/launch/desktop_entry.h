#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// The groups of a key file (desktop entries, mimeapps.list): group -> key -> raw value. Comments and
// localised keys ("Name[de]") are left out; the first of a repeated key wins.
using KeyFileGroups = QHash<QString, QHash<QString, QString>>;
KeyFileGroups ReadKeyFile(const QString &path);

// The items of a list value ("a;b;c;"), without empty ones.
QStringList SplitListValue(const QString &value);

// What an installed application says about itself.
struct DesktopEntry {
    QString id; // "vendor-app.desktop" for applications/vendor/app.desktop
    QString path;
    QString type;
    QString exec; // string escapes already undone
    QString tryExec;
    bool hidden = false;
    QStringList mimeTypes;
};

// Nothing when the file has no [Desktop Entry] group.
std::optional<DesktopEntry> ReadDesktopEntry(const QString &path, const QString &id);

// The arguments of an Exec value for opening one local file: quoting undone, %f %F %u %U replaced by the
// path as one argument (appended when the value names none), the other field codes dropped. Nothing when
// the value is malformed or names no program. The program is left as written.
std::optional<QStringList> ExpandExec(const QString &exec, const QString &localPath);

// The command that opens the file with the entry, its program resolved to an absolute path on PATH.
// Nothing when the entry cannot be used: hidden, not an application, bad Exec, or a program not found.
std::optional<QStringList> CommandForFile(const DesktopEntry &entry, const QString &localPath);
