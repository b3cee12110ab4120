#pragma once

#include "core/player/playlist_builder.h"

#include <QList>
#include <QString>

// What the file list needs of the player.
class PlayerLink {
public:
    virtual ~PlayerLink() = default;
    // An activated MP3 file: `name` lies in the remote folder `folder` (a full path).
    virtual void PlayRemoteFile(const QString &name, const QString &folder) = 0;
    // The stream and enqueue items: the selection's tracks make a new list that plays, or
    // join the shown player's list.
    virtual void BuildPlaylist(const QList<SelectedEntry> &selection, bool enqueue) = 0;
    virtual bool PlayerShown() const = 0;
};
