/*
 * Turns a playlist index into sound in steps that wait for answers: the path is exchanged for a
 * stream token, the token becomes a relay address, and the engine opens that address and reports
 * back to OnOpened. Two numbers guard the waits: tokenRequest_ outdates a token answer that a
 * later choice or a stop has overtaken, and openingId_ is -1 when no opening is awaited. State
 * changes go through SetState, which also tells the session and the listeners. When a track ends,
 * OnEnded picks the next index and the same path starts over.
 */
#include "core/player/player_playback.h"

#include "core/player/player_sound.h"
#include "core/player/stream_commands.h"
#include "core/session/storage_session.h"
#include "core/util/log.h"
#include "core/util/tables.h"

#include <QDateTime>
#include <QUrl>
#include <cmath>

// The clock seeds the random numbers, so a shuffled order differs from one run to the next.
PlayerPlayback::PlayerPlayback(StorageSession &session, PlayerSound &engine, QObject *parent)
    : QObject(parent), session_(session), engine_(engine),
      random_(static_cast<quint32>(QDateTime::currentMSecsSinceEpoch())), requests_(session) {
    connect(&requests_, &PlayerRequests::tagsRead, this, [this](const QString &path, const QString &fields) {
        playlist_.ApplyTags(path, fields);
        emit playlistChanged();
    });
    connect(&engine_, &PlayerSound::opened, this, &PlayerPlayback::OnOpened);
    connect(&engine_, &PlayerSound::ended, this, &PlayerPlayback::OnEnded);
    connect(&engine_, &PlayerSound::statusText, this,
            [](const QString &text) { Log(QStringLiteral("StatusProc: ") + text); });
    connect(&engine_, &PlayerSound::stalled, this, [this] {
        Log(QStringLiteral("StallSync: stalled"));
        // A stall reported after a stop must not replace the stopped text.
        if (state_ != Stopped)
            SetStatus(QStringLiteral("[Buffering] ") + playlist_.CurrentText());
    });
    connect(&engine_, &PlayerSound::resumed, this, [this] {
        Log(QStringLiteral("StallSync: resumed"));
        SetStatus(playlist_.CurrentText());
    });
}

void PlayerPlayback::SetPlaylist(const TZpPlaylist &playlist) {
    playlist_ = playlist;
    emit playlistChanged();
    // The list is announced before its tags are asked for; each answer comes back through tagsRead
    // and finds its items by path.
    requests_.FetchTags(playlist_.UniquePaths());
}

// ---- playing ------------------------------------------------------------------------------

void PlayerPlayback::PlayIndex(int index) {
    // CurrentIndex() is -1 once the current track was removed, and PlayButton passes it here as it
    // is; nothing starts then.
    if (playlist_.Count() == 0 || index < 0 || index >= playlist_.Count())
        return;
    // Has to come before PlayPath, whose connecting text is built from the current track.
    playlist_.SetCurrent(index);
    emit playlistChanged();
    PlayPath(playlist_.GetItem(index).path);
}

void PlayerPlayback::PlayPath(const QString &path) {
    Log(QStringLiteral("Play ") + path);
    // A track that is still connecting is not stopped here: its token answer is outdated by the
    // counter below, and an opening still under way is abandoned in OpenStream.
    if (state_ == Playing || state_ == Paused)
        StopStream();
    Log(QStringLiteral("Connecting to new track"));
    SetState(Connecting);
    // Raised before the request because the answer may come before RequestToken returns. If this
    // request is number 5 and another choice makes the counter 6, answer 5 no longer matches and
    // its token is ended instead of played.
    const int request = ++tokenRequest_;
    requests_.RequestToken(path, [this, request](const QString &token, const QString &refusal) {
        if (request == tokenRequest_)
            StartStream(token, refusal);
        else
            requests_.KillStream(token); // a newer choice or a stop came first
    });
}

void PlayerPlayback::StartStream(const QString &token, const QString &refusal) {
    // The stream of a track left while it opened holds no connection any more.
    if (token_ != token)
        requests_.ForgetStream(token_);
    token_ = token;
    refusal_ = refusal;
    address_ = ::StreamAddress(session_.RelayPort(), token_);
    queue_.CancelAll();
    requestId_ = queue_.AddStream(address_, QStringLiteral("test.mp3"));
    queue_.PrintTable();
    OpenStream(address_);
}

// The opening runs in the engine; the queue's marks tell a stale opening from the current.
void PlayerPlayback::OpenStream(const QString &address) {
    // Must run while openingId_ still names the earlier opening; the next line overwrites it.
    AbandonOpening();
    openingId_ = requestId_;
    // After Free the engine reports nothing more of the old stream, so the next `opened` belongs
    // to the address opened below.
    engine_.Free();
    SetState(Connecting);
    queue_.SetStreamState(openingId_, TZpStreamData::Opening);
    if (token_.isEmpty()) {
        // Nothing to fetch: the relay would refuse an address without a token.
        OnOpened(false, QStringLiteral("no stream token"));
        return;
    }
    ApplyVolume();
    engine_.Open(QUrl(address));
}

void PlayerPlayback::OnOpened(bool ok, const QString &error) {
    const int id = openingId_;
    // A report with no opening awaited, for instance after Stop, changes nothing.
    if (id < 0)
        return;
    // Cleared before the state signal goes out: a listener that starts another track sets a new
    // id, which a later reset would wipe out. The rest of the method uses the local copy.
    openingId_ = -1;
    if (ok) {
        ApplyVolume();
        engine_.Play();
        SetState(Playing);
        queue_.SetStreamState(id, TZpStreamData::Playing);
        queue_.RemoveStream(id);
    } else {
        queue_.RemoveStream(id);
        requests_.ForgetStream(token_);
        // Stopped first: its own text would replace the one that says why.
        SetState(Stopped);
        // The server's refusal is more exact than the general text, so it wins when there is one.
        SetStatus(refusal_.isEmpty() ? GetText(QStringLiteral("player.notplaying")) : refusal_);
        Log(QStringLiteral("Can't play stream ") + address_ + QStringLiteral(" (") + error +
            QLatin1Char(')'));
    }
}

// Settles only the queue entry and the id; the engine's stream is released by the callers,
// OpenStream and Stop.
void PlayerPlayback::AbandonOpening() {
    if (openingId_ < 0)
        return;
    Log(QStringLiteral("stopped %1").arg(openingId_));
    queue_.RemoveStream(openingId_);
    openingId_ = -1;
}

void PlayerPlayback::OnEnded() {
    Log(QStringLiteral("EndSync (End of stream)"));
    requests_.ForgetStream(token_);
    // With the token gone and the state Stopped, the PlayIndex below starts a new stream without
    // sending a kill for the one that already ended.
    token_.clear();
    SetState(Stopped);
    const int next = NextIndex(playlist_, repeat_, shuffle_, random_);
    if (next >= 0)
        PlayIndex(next);
}

void PlayerPlayback::PlayButton() {
    // Connecting falls to the last branch like Stopped, so the current track is requested anew.
    if (state_ == Playing)
        Pause();
    else if (state_ == Paused)
        Resume();
    else
        PlayIndex(playlist_.CurrentIndex());
}

void PlayerPlayback::Pause() {
    // A second call resumes, which makes this a toggle.
    if (state_ == Paused) {
        Resume();
    } else if (state_ != Stopped) {
        SetState(Paused);
        engine_.Pause();
    }
}

void PlayerPlayback::Resume() {
    SetState(Playing);
    engine_.Play();
}

// Stopping also ends the server's side of the stream: nothing would end it otherwise
// until the connection closes.
void PlayerPlayback::Stop() {
    // Outdates a token request still under way, so its late answer ends the token on the server
    // instead of starting to play.
    ++tokenRequest_;
    StopStream();
    queue_.CancelAll();
    AbandonOpening();
    queue_.TakeFinished();
    queue_.PrintTable();
    SetState(Stopped);
}

// Leaves state_ as it is, so the caller sets the next one. Without a stream the token is empty and
// KillStream sends nothing; clearing it afterwards keeps a second call from ending the same stream
// twice.
void PlayerPlayback::StopStream() {
    Log(QStringLiteral("StopStream()"));
    engine_.Free();
    requests_.KillStream(token_);
    token_.clear();
}

void PlayerPlayback::Next() {
    const int next = NextIndex(playlist_, repeat_, shuffle_, random_);
    if (next >= 0)
        PlayIndex(next);
}

void PlayerPlayback::Previous() {
    const int previous = PreviousIndex(playlist_, shuffle_);
    if (previous >= 0)
        PlayIndex(previous);
}

// ---- what is shown ------------------------------------------------------------------------

void PlayerPlayback::SetState(int state) {
    state_ = state;
    // Connecting already counts as streaming for the session, while Paused does not.
    session_.SetStreaming(state == Playing || state == Connecting);
    switch (state) {
    case Playing:
        SetStatus(playlist_.CurrentText());
        break;
    case Stopped:
        SetStatus(GetText(QStringLiteral("player.stopped")));
        break;
    case Connecting:
        SetStatus(GetText(QStringLiteral("player.connecting")) + QLatin1Char(' ') + playlist_.CurrentText());
        break;
    // Paused has no text of its own, so the label keeps what it shows.
    default:
        break;
    }
    emit stateChanged(state);
}

QString SingleLine(QString text) {
    // The category also covers U+0080 to U+009F, not just the ASCII control characters. Each is
    // replaced one for one, so the length stays the same.
    for (QChar &c : text)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    return text;
}

QString ElapsedText(double seconds) {
    // Rounds to the nearest second and lifts negative positions to 0: 59.6 gives "01:00", and 3725
    // gives "62:05".
    const qint64 whole = std::llround(qMax(seconds, 0.0));
    return QStringLiteral("%1:%2")
        .arg(whole / 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QString PlayerPlayback::TimeText() const {
    if (engine_.IsActive() == PlayerSound::Activity::Stopped)
        return {};
    return ElapsedText(engine_.PositionSeconds());
}

void PlayerPlayback::SetStatus(const QString &text) {
    statusText_ = SingleLine(text);
    emit statusChanged(statusText_);
}

void PlayerPlayback::Flash(const QString &text) {
    emit flashed(text);
}

// ---- volume, mute, repeat, shuffle -----------------------------------------------------------

void PlayerPlayback::SetVolume(int volume) {
    // Unmutes without announcing, since the engine gets its volume below and no message should
    // flash.
    if (muted_)
        SetMute(false, false);
    // -1 leaves the remembered volume alone; other values are clamped, so 150 is kept as 100 and
    // -5 as 0.
    if (volume != -1)
        volume_ = qBound(0, volume, 100);
    engine_.SetVolume(volume == -1 ? 0 : volume_);
    emit volumeChanged(volume_);
}

void PlayerPlayback::ApplyVolume() {
    // volume_ is -1 until a volume is first set, and that counts as silence here.
    engine_.SetVolume(muted_ ? 0 : qMax(volume_, 0));
}

void PlayerPlayback::SetMute(bool on, bool announce) {
    // Without `announce` only the flag and the signal change; the engine's volume is then the
    // caller's task, as in SetVolume.
    if (announce) {
        engine_.SetVolume(on ? 0 : qMax(volume_, 0));
        Flash(GetText(on ? QStringLiteral("player.muteon") : QStringLiteral("player.muteoff")));
    }
    muted_ = on;
    emit muteChanged(on);
}

void PlayerPlayback::SetRepeat(RepeatMode mode) {
    repeat_ = mode;
    // Indexed by the enum's value, so the keys must keep the order of RepeatMode, and a new mode
    // needs a key here.
    static const char *const keys[] = {"player.repeatoff", "player.repeatall", "player.repeattrack"};
    Flash(GetText(QLatin1String(keys[static_cast<int>(mode)])));
    emit repeatChanged(mode);
}

void PlayerPlayback::SetShuffle(bool on) {
    shuffle_ = on;
    Flash(GetText(on ? QStringLiteral("player.shuffleon") : QStringLiteral("player.shuffleoff")));
    emit shuffleChanged(on);
}
