#pragma once

#include "core/util/clock.h"

// A wall clock that moves on by a step each time it is read.
class SteppingClock : public Clock {
public:
    SteppingClock(QDateTime start, int stepSeconds) : now_(std::move(start)), step_(stepSeconds) {}
    QDateTime Now() const override {
        const QDateTime now = now_;
        now_ = now_.addSecs(step_);
        return now;
    }

private:
    mutable QDateTime now_;
    int step_;
};
