#pragma once

#include "core/player/playlist.h"

#include <QList>
#include <QString>
#include <QStringList>

class FileDownloads;
class StorageSession;

// One entry of the file list's selection.
struct SelectedEntry {
    QString name;
    bool folder = false;
};

// The names of a selection's tracks: a file gives its name, a folder the MP3 files the
// server lists for its tree (MP3LIST), relative to the current folder.
class PlaylistBuilder {
public:
    PlaylistBuilder(StorageSession &session, FileDownloads &downloads);

    QStringList CollectNames(const QList<SelectedEntry> &selection);
    // The server writes the list into a file, which is fetched into the cache folder and
    // then deleted on the server and locally; empty when any step fails.
    QStringList FolderTrackNames(const QString &folderName);

private:
    StorageSession &session_;
    FileDownloads &downloads_;
};

// The playlist's items for the names: MP3 files (any letter case) and folder entries ("?Dir",
// which the title loses), each titled by its name; other names are skipped.
QList<TZpPlaylistItem> PlaylistItems(const QString &currentFolder, const QStringList &names);
