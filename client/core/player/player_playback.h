#pragma once

#include "core/player/next_track.h"
#include "core/player/player_requests.h"
#include "core/player/playlist.h"
#include "core/player/stream_queue.h"

#include <QObject>
#include <QRandomGenerator>

class PlayerSound;

// The text with every control character (line breaks from a track's tags) as a blank, so
// it stays on one line.
QString SingleLine(QString text);
// The time label's text for an elapsed time: "mm:ss", minutes not wrapped at the hour.
QString ElapsedText(double seconds);
class StorageSession;

// What the player does, apart from how it looks: the playlist it plays, the stream of the
// current track (a token from the server, fetched through the relay), the play state,
// volume, mute, repeat and shuffle. It tells its windows what to show through signals; all
// of it runs on the window's thread.
class PlayerPlayback : public QObject {
    Q_OBJECT
public:
    enum PlayState { Playing = 0, Paused = 1, Stopped = 2, Connecting = 3 };

    PlayerPlayback(StorageSession &session, PlayerSound &engine, QObject *parent = nullptr);

    TZpPlaylist &Playlist() { return playlist_; }
    // A new list replaces the played one (playback goes on with what it plays); its tags
    // are fetched.
    void SetPlaylist(const TZpPlaylist &playlist);

    void PlayIndex(int index);
    void PlayPath(const QString &path);
    void PlayButton();
    void Pause();
    void Resume();
    void Stop();
    void StopStream();
    void Next();
    void Previous();

    int State() const { return state_; }
    void SetState(int state);

    int Volume() const { return volume_; }
    // -1 applies silence without keeping it (muting); a muted player is unmuted first.
    void SetVolume(int volume);
    bool Muted() const { return muted_; }
    void SetMute(bool on, bool announce);
    RepeatMode Repeat() const { return repeat_; }
    void SetRepeat(RepeatMode mode);
    bool Shuffle() const { return shuffle_; }
    void SetShuffle(bool on);

    QString StatusText() const { return statusText_; }
    // The time label: elapsed minutes and seconds while a stream plays or pauses.
    QString TimeText() const;
    QString StreamToken() const { return token_; }
    QString StreamAddress() const { return address_; }
    int RequestId() const { return requestId_; }
    TZpStreamQueue &Queue() { return queue_; }
    PlayerRequests &Requests() { return requests_; }

signals:
    void stateChanged(int state);
    // The track label's lasting text, and a passing one.
    void statusChanged(const QString &text);
    void flashed(const QString &text);
    void volumeChanged(int volume);
    void muteChanged(bool muted);
    void repeatChanged(RepeatMode mode);
    void shuffleChanged(bool on);
    // The list or its current track changed: the playlist window redraws.
    void playlistChanged();

private:
    void SetStatus(const QString &text);
    void Flash(const QString &text);
    // The token came (or did not): its stream opens, or the failure is shown.
    void StartStream(const QString &token, const QString &refusal);
    void OpenStream(const QString &address);
    void OnOpened(bool ok, const QString &error);
    // A newer request or a stop leaves the opening stream behind.
    void AbandonOpening();
    void OnEnded();
    void ApplyVolume();

    StorageSession &session_;
    PlayerSound &engine_;
    TZpPlaylist playlist_;
    TZpStreamQueue queue_;
    QRandomGenerator random_;
    int state_ = Stopped;
    int volume_ = -1;
    bool muted_ = false;
    RepeatMode repeat_ = RepeatMode::Off;
    bool shuffle_ = false;
    QString token_;
    QString statusText_;
    QString address_;
    int requestId_ = -1;
    int openingId_ = -1;   // the request whose stream is opening, -1 when none
    int tokenRequest_ = 0; // the token request whose answer is still wanted
    QString refusal_;      // why the server gave the player no connection, for the label
    // Last: its answers must not outlive what they reach.
    PlayerRequests requests_;
};
