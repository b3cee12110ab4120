/*
 * Hands out the installed clock, or the system clock while the pointer is null; an installed clock
 * must outlive its use.
 */
#include "core/util/clock.h"

namespace {

class SystemClock : public Clock {
public:
    QDateTime Now() const override { return QDateTime::currentDateTime(); }
};

const SystemClock systemClock;
const Clock *installed = nullptr;

} // namespace

const Clock &CurrentClock() {
    return installed ? *installed : systemClock;
}

void InstallClock(const Clock *clock) {
    installed = clock;
}
