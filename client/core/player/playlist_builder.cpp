#include "core/player/playlist_builder.h"

#include "core/files/downloads.h"
#include "core/session/storage_session.h"
#include "core/util/log.h"
#include "core/util/text_utils.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

namespace {

// A track list from the server is read only this far: a broken or hostile list must not
// fill the memory or build a playlist nobody can use.
constexpr int kMaxTracks = 10000;
constexpr qint64 kMaxLineBytes = 4096;

const QString kFolderMark = QStringLiteral("?Dir");

// The lines of a local list file, CR/LF removed; empty and over-long lines are skipped.
QStringList ReadListLines(QFile &file) {
    QStringList lines;
    while (lines.size() < kMaxTracks && !file.atEnd()) {
        QByteArray line = file.readLine(kMaxLineBytes);
        if (!line.endsWith('\n') && !file.atEnd()) {
            while (!file.atEnd() && !file.readLine(kMaxLineBytes).endsWith('\n')) {
            }
            continue;
        }
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            lines << QString::fromUtf8(line);
    }
    return lines;
}

} // namespace

PlaylistBuilder::PlaylistBuilder(StorageSession &session, FileDownloads &downloads)
    : session_(session), downloads_(downloads) {}

QStringList PlaylistBuilder::CollectNames(const QList<SelectedEntry> &selection) {
    const SessionActivity::BusyScope busy(session_.Announce());
    QStringList names;
    for (const SelectedEntry &entry : selection) {
        if (entry.folder)
            names << FolderTrackNames(entry.name);
        else
            names << entry.name;
    }
    return names;
}

QStringList PlaylistBuilder::FolderTrackNames(const QString &folderName) {
    const QString prefix = session_.CurrentFolder() + QLatin1Char('/');
    const SiteReply reply = session_.SendSiteCommand(QStringLiteral("MP3LIST"), prefix + folderName);
    if (reply.code != 200)
        return {};
    QString serverName = reply.text.section(QLatin1Char(' '), 1).trimmed();
    if (serverName.isEmpty())
        return {};
    // The server writes the list into the home folder and names it there.
    if (!serverName.startsWith(QLatin1Char('/')))
        serverName = session_.HomeFolder() + QLatin1Char('/') + serverName;

    // The local copy gets a name of our own (the server's name never reaches the disk) and
    // goes when `reserved` does.
    const QString cacheFolder = downloads_.CacheFolder();
    QTemporaryFile reserved(cacheFolder + QStringLiteral("/mp3list_XXXXXX.txt"));
    const bool localReady = !cacheFolder.isEmpty() && QDir().mkpath(cacheFolder) && reserved.open();
    const QString localPath = localReady ? reserved.fileName() : QString();
    if (localReady) {
        reserved.close();
        downloads_.ProtectedDownloadGenerated(serverName, localPath, true);
    } else {
        Log(QStringLiteral("MP3LIST: no place for the track list in the cache folder"));
    }
    session_.Dele(serverName);
    QFile local(localPath);
    if (!localReady || !local.open(QIODevice::ReadOnly))
        return {};

    QStringList names;
    for (const QString &line : ReadListLines(local)) {
        const qsizetype at = line.indexOf(prefix);
        const QString name = at < 0 ? QString() : line.mid(at + prefix.size());
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

QList<TZpPlaylistItem> PlaylistItems(const QString &currentFolder, const QStringList &names) {
    QList<TZpPlaylistItem> items;
    for (const QString &name : names) {
        const bool folderEntry = name.endsWith(kFolderMark);
        if (!folderEntry && !IsMp3Name(name))
            continue;
        TZpPlaylistItem item;
        item.path = currentFolder + QLatin1Char('/') + name;
        item.title = folderEntry ? name.chopped(kFolderMark.size()) : name;
        items << item;
    }
    return items;
}
