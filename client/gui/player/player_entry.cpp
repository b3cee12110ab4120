/*
 * Turns a file or a selection into a playlist and hands it to the player window. Both ways in show
 * a status text and meet in HandOver(), which clears that text again on each of its paths.
 * Player() creates the window at first use, while PlayerShown() and ClosePlayer() test the
 * pointer, so asking creates nothing.
 */
#include "gui/player/player_entry.h"

#include "core/player/player_playback.h"
#include "core/session/storage_session.h"
#include "core/util/tables.h"
#include "gui/player/player_window.h"

PlayerEntry::PlayerEntry(StorageSession &session, FileDownloads &downloads, QObject *parent)
    : QObject(parent), session_(session), downloads_(downloads) {}

// Defined here because the unique_ptr needs the complete TfrmPlayer to delete it.
PlayerEntry::~PlayerEntry() = default;

TfrmPlayer &PlayerEntry::Player() {
    if (!player_)
        player_ = std::make_unique<TfrmPlayer>(session_);
    return *player_;
}

bool PlayerEntry::PlayerShown() const {
    return player_ && player_->isVisible();
}

void PlayerEntry::PlayRemoteFile(const QString &name, const QString &folder) {
    session_.ShowStatusText(GetText(QStringLiteral("player.starting")));
    HandOver({name}, folder, false);
}

void PlayerEntry::BuildPlaylist(const QList<SelectedEntry> &selection, bool enqueue) {
    session_.ShowStatusText(
        GetText(enqueue ? QStringLiteral("player.addingFiles") : QStringLiteral("player.starting")));
    const QStringList names = PlaylistBuilder(session_, downloads_).CollectNames(selection);
    HandOver(names, session_.CurrentFolder(), enqueue);
}

void PlayerEntry::HandOver(const QStringList &names, const QString &folder, bool enqueue) {
    if (session_.QuotaCheck() || names.isEmpty()) {
        session_.ShowStatusText(QString());
        return;
    }
    // Only a visible player's list is extended; otherwise the new list starts empty.
    const bool joining = enqueue && PlayerShown();
    TZpPlaylist playlist = joining ? Player().Playback().Playlist() : TZpPlaylist();
    const int before = playlist.Count();
    for (const TZpPlaylistItem &item : PlaylistItems(folder, names))
        playlist.AddItem(item);
    session_.ShowStatusText(QString());
    // An unchanged count means no name became an item, so the player keeps its present list.
    if (playlist.Count() == before)
        return;
    Player().HandOver(playlist, !enqueue);
}

void PlayerEntry::ClosePlayer() {
    if (player_ && player_->isVisible())
        player_->ClosePlayer();
}
