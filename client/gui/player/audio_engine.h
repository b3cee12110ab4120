#pragma once

#include "core/player/player_sound.h"

#include <QAudioOutput>
#include <QElapsedTimer>
#include <QMediaPlayer>
#include <QTimer>

// The player's sound: one stream at a time, fetched over HTTP, decoded and played on the
// default output device by Qt Multimedia (GStreamer). Opening never blocks: `opened`
// reports the outcome. Every signal arrives on the thread that owns the engine.
class AudioEngine : public PlayerSound {
    Q_OBJECT
public:
    // How long an opening may take before it counts as failed.
    static constexpr int kOpenTimeoutMs = 20000;
    // A playing stream whose position stands still this long has stalled.
    static constexpr int kStallMs = 1500;

    explicit AudioEngine(QObject *parent = nullptr);

    // Checks for an output device; without one the stream still plays (and ends) in real
    // time, so only the log hears of it.
    bool Init();
    // Starts fetching and playing the address at the current volume; `opened` follows once
    // the stream gives sound or fails. A new opening replaces the current stream.
    void Open(const QUrl &address) override;
    // 0 to 100, at once, whatever the stream does.
    void SetVolume(int volume) override;
    void Play() override;
    void Pause() override;
    // Stops and releases the current stream; nothing more is reported of it.
    void Free() override;
    Activity IsActive() const override;
    double PositionSeconds() const override;
    bool HasStream() const { return !player_.source().isEmpty(); }

signals:
    void metaDataRead();

private:
    void OnMediaStatus(QMediaPlayer::MediaStatus status);
    void OnError(QMediaPlayer::Error error, const QString &text);
    void OnPosition(qint64 position);
    void CheckStall();
    void FinishOpening(bool ok, const QString &error);

    QAudioOutput output_;
    QMediaPlayer player_;
    QTimer openTimeout_;
    QTimer stallCheck_;
    QElapsedTimer sinceAdvance_;
    qint64 lastPosition_ = -1;
    bool opening_ = false;
    bool stalled_ = false;
};
