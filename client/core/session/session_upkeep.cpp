#include "core/session/session_upkeep.h"

SessionUpkeep::SessionUpkeep(QObject *parent) : QObject(parent) {
    alive_.setInterval(kTickMs);
    connect(&alive_, &QTimer::timeout, this, &SessionUpkeep::keepAliveTick);
    status_.setInterval(kTickMs);
    connect(&status_, &QTimer::timeout, this, &SessionUpkeep::statusTick);
}

void SessionUpkeep::Start() {
    started_ = true;
    // Together, as at sign-in: the status timer's tick comes at the keep-alive's moments.
    if (aliveHolds_ == 0)
        alive_.start();
    if (statusHolds_ == 0)
        status_.start();
}

void SessionUpkeep::Stop() {
    started_ = false;
    alive_.stop();
    status_.stop();
}

void SessionUpkeep::Hold(Ticks ticks) {
    if (aliveHolds_++ == 0)
        alive_.stop();
    if (ticks == Ticks::Both && statusHolds_++ == 0)
        status_.stop();
}

void SessionUpkeep::Release(Ticks ticks) {
    // Both first: the two timers come back together.
    const bool status = ticks == Ticks::Both && --statusHolds_ == 0 && started_;
    if (--aliveHolds_ == 0 && started_)
        alive_.start();
    if (status)
        status_.start();
}
