/*
 * Plays one stream at a time through a QMediaPlayer and condenses its signals into a few events
 * for the player. Open() drops the old stream, starts the new one and a timeout; whichever comes
 * first of media status, position, error or timeout settles the opening in FinishOpening(). From
 * then on a periodic check measures how long the position has stood still. opening_ decides how an
 * error or an end of media is read: during an opening it means opened(false), afterwards it means
 * ended.
 */
#include "gui/player/audio_engine.h"

#include "core/util/log.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QMediaMetaData>

AudioEngine::AudioEngine(QObject *parent) : PlayerSound(parent), output_(this), player_(this) {
    player_.setAudioOutput(&output_);
    openTimeout_.setSingleShot(true);
    openTimeout_.setInterval(kOpenTimeoutMs);
    stallCheck_.setInterval(250);
    connect(&openTimeout_, &QTimer::timeout, this, [this] {
        FinishOpening(false, QStringLiteral("no sound within %1 s").arg(kOpenTimeoutMs / 1000));
    });
    connect(&stallCheck_, &QTimer::timeout, this, &AudioEngine::CheckStall);
    connect(&player_, &QMediaPlayer::mediaStatusChanged, this, &AudioEngine::OnMediaStatus);
    connect(&player_, &QMediaPlayer::errorOccurred, this, &AudioEngine::OnError);
    connect(&player_, &QMediaPlayer::positionChanged, this, &AudioEngine::OnPosition);
    connect(&player_, &QMediaPlayer::metaDataChanged, this, [this] {
        // The signal also comes when the data is cleared, which is not worth announcing.
        if (!player_.metaData().isEmpty())
            emit metaDataRead();
    });
}

bool AudioEngine::Init() {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        Log(QStringLiteral("Can't initialize device"));
        return false;
    }
    output_.setDevice(device);
    return true;
}

void AudioEngine::Open(const QUrl &address) {
    Free();
    // Set after Free(), which clears the flag.
    opening_ = true;
    stalled_ = false;
    // No real position is -1, so even a first report of 0 counts as a change in OnPosition().
    lastPosition_ = -1;
    player_.setSource(address);
    player_.play();
    openTimeout_.start();
}

void AudioEngine::SetVolume(int volume) {
    // Qt's scale runs from 0 to 1: 25 becomes 0.25, and 150 is first cut to 100 and becomes 1.0.
    output_.setVolume(static_cast<float>(qBound(0, volume, 100)) / 100.0f);
}

void AudioEngine::Play() {
    if (HasStream())
        player_.play();
}

void AudioEngine::Pause() {
    if (HasStream())
        player_.pause();
}

void AudioEngine::Free() {
    opening_ = false;
    stalled_ = false;
    openTimeout_.stop();
    stallCheck_.stop();
    // Signals of the old stream that are still queued must not reach the new one.
    const QSignalBlocker quiet(player_);
    player_.stop();
    player_.setSource(QUrl());
}

AudioEngine::Activity AudioEngine::IsActive() const {
    switch (player_.playbackState()) {
    case QMediaPlayer::PlayingState:
        return stalled_ ? Activity::Stalled : Activity::Playing;
    case QMediaPlayer::PausedState:
        return Activity::Paused;
    default:
        return Activity::Stopped;
    }
}

double AudioEngine::PositionSeconds() const {
    return static_cast<double>(player_.position()) / 1000.0;
}

void AudioEngine::OnMediaStatus(QMediaPlayer::MediaStatus status) {
    switch (status) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferedMedia:
        if (opening_)
            FinishOpening(true, {});
        break;
    case QMediaPlayer::InvalidMedia:
        if (opening_)
            FinishOpening(false, QStringLiteral("not a playable stream"));
        break;
    case QMediaPlayer::EndOfMedia:
        if (opening_) {
            FinishOpening(false, QStringLiteral("the stream ended before it played"));
        } else {
            stallCheck_.stop();
            emit ended();
        }
        break;
    default:
        break;
    }
}

void AudioEngine::OnError(QMediaPlayer::Error error, const QString &text) {
    if (error == QMediaPlayer::NoError)
        return;
    emit statusText(text);
    if (opening_) {
        FinishOpening(false, text);
    } else if (HasStream()) {
        // A stream that breaks off cannot go on: it has ended.
        Free();
        emit ended();
    }
}

void AudioEngine::OnPosition(qint64 position) {
    if (position == lastPosition_)
        return;
    lastPosition_ = position;
    sinceAdvance_.start();
    // A position past 0 proves that the stream plays, so the opening succeeds even if no media
    // status has said so yet.
    if (opening_ && position > 0)
        FinishOpening(true, {});
    if (stalled_) {
        stalled_ = false;
        emit resumed();
    }
}

void AudioEngine::CheckStall() {
    // One stall is announced once: stalled_ stays set until the position moves again. The check
    // runs every 250 ms, so the signal comes roughly 1500 to 1750 ms after the last advance.
    if (stalled_ || player_.playbackState() != QMediaPlayer::PlayingState || !sinceAdvance_.isValid())
        return;
    if (sinceAdvance_.elapsed() >= kStallMs) {
        stalled_ = true;
        emit stalled();
    }
}

void AudioEngine::FinishOpening(bool ok, const QString &error) {
    // Several signals can report the same opening; the first one wins and `opened` is emitted
    // once.
    if (!opening_)
        return;
    opening_ = false;
    openTimeout_.stop();
    if (!ok) {
        // Freed before the signal, so that a slot which calls Open() at once does not lose its new
        // stream.
        Free();
        emit opened(false, error);
        return;
    }
    // Restarts the clock so that time spent opening does not count towards a stall.
    sinceAdvance_.start();
    stallCheck_.start();
    emit opened(true, {});
}
