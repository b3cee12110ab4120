#pragma once

#include <QString>

// What the file list needs of the player: a remote MP3 file to play.
class PlayerLink {
public:
    virtual ~PlayerLink() = default;
    // `name` lies in the remote folder `folder` (a full path on the server).
    virtual void PlayRemoteFile(const QString &name, const QString &folder) = 0;
};
