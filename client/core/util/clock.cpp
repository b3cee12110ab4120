/*
 * Hands out the installed clock, or the system clock when none is installed; an installed clock
 * must live until it is replaced.
 */
#include "core/util/clock.h"

#include <QElapsedTimer>

namespace {

class SystemClock : public Clock {
public:
    QDateTime Now() const override { return QDateTime::currentDateTime(); }
    QDate Today() const override {
        // Kept per thread, so no lock is needed; after midnight the old date may last up to 100
        // ms.
        thread_local QDate today;
        thread_local QElapsedTimer read;
        if (!read.isValid() || read.elapsed() >= kTodayRefreshMs) {
            today = QDate::currentDate();
            read.start();
        }
        return today;
    }

private:
    static constexpr qint64 kTodayRefreshMs = 100;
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
