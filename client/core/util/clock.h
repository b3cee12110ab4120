#pragma once

#include <QDateTime>

// The local wall clock, replaceable where a test needs a fixed "now".
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime Now() const = 0;
    // Today's date. The system clock looks at most every 100 ms: reading the local time asks
    // the time zone each time, which a listing of thousands of dated lines feels.
    virtual QDate Today() const { return Now().date(); }
};

const Clock &CurrentClock();
// Installs a clock (not owned); nullptr returns to the system clock.
void InstallClock(const Clock *clock);

// A clock that always shows the same moment.
class FixedClock : public Clock {
public:
    explicit FixedClock(QDateTime now) : now_(std::move(now)) {}
    QDateTime Now() const override { return now_; }

private:
    QDateTime now_;
};
