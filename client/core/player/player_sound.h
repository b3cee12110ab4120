#pragma once

#include <QObject>
#include <QUrl>

// What the player's logic needs of the sound: one stream at a time, opened without
// blocking (`opened` tells the outcome), and what became of it. The program's sound is
// the audio engine of the player windows; tests put one of their own in its place.
class PlayerSound : public QObject {
    Q_OBJECT
public:
    enum class Activity { Stopped = 0, Playing = 1, Stalled = 2, Paused = 3 };

    using QObject::QObject;

    // Starts fetching and playing the address; a new opening replaces the current stream.
    virtual void Open(const QUrl &address) = 0;
    // 0 to 100, at once.
    virtual void SetVolume(int volume) = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    // Stops and releases the current stream; nothing more is reported of it.
    virtual void Free() = 0;
    virtual Activity IsActive() const = 0;
    virtual double PositionSeconds() const = 0;

signals:
    void opened(bool ok, const QString &error);
    void ended();
    void stalled();
    void resumed();
    // Words of the stream's fetch that only the log hears.
    void statusText(const QString &text);
};
