#pragma once

// A signed-in session of the transfer tests' account ("frank", no quota) over the real
// relay and reference server, with the transfer objects around it, a cache folder of its
// own and a place to write local files. Each test prepares its own folder in frank's home.

#include "core/files/downloads.h"
#include "core/session/storage_session.h"
#include "scripted_prompts.h"
#include "session_recorder.h"
#include "storage_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <filesystem>
#include <memory>

struct TransferSession {
    TransferSession(StorageFixture &fixture, const QString &user = QStringLiteral("frank"),
                    const QString &password = QStringLiteral("frank-pass"))
        : TransferSession(fixture.RelayPort(), user, password) {}
    // Through another relay in front of the same server.
    TransferSession(int relayPort, const QString &user = QStringLiteral("frank"),
                    const QString &password = QStringLiteral("frank-pass"))
        : session(relayPort), downloads(session) {
        downloads.SetCacheFolder(cache.path());
        signedIn = session.Login(user, password);
    }
    bool Enter(const QString &folder) {
        const bool entered = session.ProtectedCD(session.HomeFolder() + QLatin1Char('/') + folder).ok;
        session.RefreshListing();
        return entered;
    }

    ScriptedPrompts prompts;
    StorageSession session;
    SessionRecorder window{session}; // what the transfers announce
    FileDownloads downloads;
    QTemporaryDir cache;
    QTemporaryDir local;
    bool signedIn = false;
};

inline QByteArray ReadAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteAll(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// Every file below `folder`, as paths relative to it, sorted.
inline QStringList TreeOf(const QString &folder) {
    QStringList files;
    const std::filesystem::path root = folder.toStdString();
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const auto relative = std::filesystem::relative(it->path(), root, ec);
        files << QString::fromStdString(relative.string()) + (it->is_directory() ? "/" : "");
    }
    files.sort();
    return files;
}
