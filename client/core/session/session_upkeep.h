#pragma once

#include <QObject>
#include <QTimer>

// The session's two upkeep timers, started together at sign-in: the keep-alive tick (the
// idle folder check, the saves that wait, the silent reconnect while files are open for
// editing, the new-mail check) and the status timer (the quota text). What a tick does is
// the session's; when the ticks come is decided here.
//
// Work that holds the connection for long (a listing, a delete, an open, a rename, a save
// back) holds both ticks with a Pause for its scope; the keep-alive's own pass holds only its
// own tick, so that the status timer's tick, due at the same moments, still comes.
class SessionUpkeep : public QObject {
    Q_OBJECT
public:
    static constexpr int kTickMs = 5000;

    explicit SessionUpkeep(QObject *parent = nullptr);

    // Signed in: the ticks run from now on, once no Pause holds them.
    void Start();
    // The end of the program: the ticks stop, and no Pause's end starts them again.
    void Stop();
    bool Started() const { return started_; }
    // Whether the ticks run now (started and not paused).
    bool Ticking() const { return alive_.isActive(); }
    int IntervalMs() const { return alive_.interval(); }

    enum class Ticks { Both, KeepAliveOnly };
    // Holds the ticks while it lives. Pauses nest: a tick comes back when the last pause
    // that holds it ends, if the upkeep is started then.
    class [[nodiscard]] Pause {
    public:
        explicit Pause(SessionUpkeep &upkeep, Ticks ticks = Ticks::Both) : upkeep_(upkeep), ticks_(ticks) {
            upkeep_.Hold(ticks_);
        }
        ~Pause() { upkeep_.Release(ticks_); }
        Pause(const Pause &) = delete;
        Pause &operator=(const Pause &) = delete;

    private:
        SessionUpkeep &upkeep_;
        Ticks ticks_;
    };

signals:
    void keepAliveTick();
    void statusTick();

private:
    // Tests set the timers' intervals through it (tests/client/session_internals.h).
    friend struct SessionInternals;

    void Hold(Ticks ticks);
    void Release(Ticks ticks);

    QTimer alive_;
    QTimer status_;
    bool started_ = false;
    int aliveHolds_ = 0;
    int statusHolds_ = 0;
};
