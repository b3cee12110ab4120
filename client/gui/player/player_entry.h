#pragma once

#include "core/player/player_link.h"

#include <QObject>
#include <memory>

class FileDownloads;
class StorageSession;
class TfrmPlayer;

// The way from the file list to the player: a selection or an activated file becomes a
// playlist that plays (or joins the shown one). The player windows are made at the first
// use and live until the end.
class PlayerEntry : public QObject, public PlayerLink {
    Q_OBJECT
public:
    // The playlist files come through `downloads` (the engine's).
    PlayerEntry(StorageSession &session, FileDownloads &downloads, QObject *parent = nullptr);
    ~PlayerEntry() override;

    void PlayRemoteFile(const QString &name, const QString &folder) override;
    void BuildPlaylist(const QList<SelectedEntry> &selection, bool enqueue) override;
    bool PlayerShown() const override;

    // A sign-out closes the player as its close image does.
    void ClosePlayer();
    TfrmPlayer &Player();

private:
    // From the quota check on: the names (relative to `folder`) become the list.
    void HandOver(const QStringList &names, const QString &folder, bool enqueue);

    StorageSession &session_;
    FileDownloads &downloads_;
    std::unique_ptr<TfrmPlayer> player_;
};
