#pragma once

#include "core/util/key_table.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

// The settings files that override the configuration shipped in the program folder, so that
// an edit lives where the system keeps settings and a package upgrade leaves it alone:
//   the user's   $XDG_CONFIG_HOME/Quorix/Quorix.cfg (default ~/.config/Quorix/Quorix.cfg),
//   the machine's Quorix/Quorix.cfg in each folder of $XDG_CONFIG_DIRS (default /etc/xdg).
// Each counts key by key: the user's over the machine's over the shipped values.
//
// Their lines are "name=value" as in the shipped file, with blanks around the name and the
// value ignored; blank lines, "#" and ";" comments and "[section]" headers are skipped. Any
// other line without "=", an empty name or value, a zero byte, text that is not UTF-8 or a
// file over kMaxConfigOverrideBytes makes the whole file malformed.

inline constexpr const char *kConfigOverrideName = "Quorix/Quorix.cfg";
inline constexpr qint64 kMaxConfigOverrideBytes = 64 * 1024;

// The override files to look for, most important first. Folders that are not absolute
// paths are skipped, as the base directory rules ask; without XDG_CONFIG_HOME and HOME
// there is no user file.
QStringList ConfigOverridePaths(const QProcessEnvironment &environment);

// One override file's entries; nothing, with the reason in `error`, when it cannot be read
// or is malformed.
std::optional<KeyTable> ReadConfigOverride(const QString &path, QString *error);
// The same for the file's contents.
std::optional<KeyTable> ParseConfigOverride(const QByteArray &data, QString *error);

// The shipped entries under those of every override file that exists. A file that cannot be
// read or is malformed is logged and left out; the others still count.
KeyTable WithConfigOverrides(const KeyTable &shipped, const QProcessEnvironment &environment);
