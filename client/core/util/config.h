#pragma once

#include <QProcessEnvironment>
#include <QString>

inline constexpr const char *kConfigFileName = "data/z2/Quorix.cfg";

// The configuration's "xpn" value (the storage server for the relay), the user's and the
// machine's settings files over the shipped one (config_overrides.h); empty when missing.
// A missing shipped file is reported (not fatal); the overrides still count.
QString ReadRelayServer(const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

struct ConfigResult {
    bool ok = false;     // ConfigOk: the file was read and the cache folder is usable
    QString cacheFolder; // without a trailing "/"
    QString error;       // why not, for the user
};

// Reads the configuration file (at most its first 2048 bytes, one retry after processing
// pending events) with the settings files over it, and settles the cache folder.
ConfigResult
ReadConfigFile(const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

// TEMP + "/0_1", else TMP + "/0_1" (environment references expanded), else the "cache"
// value unchanged, else the per-user cache folder.
QString CacheFolderFor(const QProcessEnvironment &environment, const QString &cacheValue);
// $XDG_CACHE_HOME/Quorix/0_1 (default ~/.cache/Quorix/0_1). ReadConfigFile falls back to it
// when the chosen folder is refused, since a shared TEMP may hold another user's "0_1".
QString UserCacheFolder(const QProcessEnvironment &environment);

// Replaces $NAME and ${NAME} by the variable's value (empty when unset).
QString ExpandEnvironment(const QString &text, const QProcessEnvironment &environment);

// Creates the cache folder when missing (private, 0700; only its parent must exist, except
// for the default under $XDG_CACHE_HOME) and refuses one that is not a real folder, is
// owned by someone else or is open to others, since other users could plant or read the
// files opened from the storage. The reason goes to `error`.
bool PrepareCacheFolder(const QString &folder, QString *error);
