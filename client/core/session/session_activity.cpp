#include "core/session/session_activity.h"

namespace {

// Sets `value` and says whether it changed.
template <typename T> bool Assign(T &value, const T &to) {
    if (value == to)
        return false;
    value = to;
    return true;
}

} // namespace

void SessionActivity::SetConnection(Connection state) {
    if (Assign(connection_, state))
        emit connectionChanged(state);
}

void SessionActivity::SetBusy(bool on) {
    if (Assign(busy_, on))
        emit busyChanged(on);
}

void SessionActivity::SetListing(bool on) {
    if (Assign(listing_, on))
        emit listingChanged(on);
}

void SessionActivity::SetBackground(bool on) {
    if (Assign(background_, on))
        emit backgroundChanged(on);
}

void SessionActivity::SetTransferring(bool on) {
    if (Assign(transferring_, on))
        emit transferringChanged(on);
}

void SessionActivity::StartTransfer() {
    SetRunning({Kind::Transfer, 0, 0});
}

void SessionActivity::SetProgress(qint64 count, qint64 total) {
    SetRunning({running_.kind == Kind::None ? Kind::Steps : running_.kind, count, total});
}

void SessionActivity::EndActivity() {
    SetRunning({});
}

void SessionActivity::SetRunning(const Progress &progress) {
    if (Assign(running_, progress))
        emit runningChanged(progress);
}
