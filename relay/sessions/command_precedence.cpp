#include "relay/sessions/command_precedence.h"

// Both changes under the lock: a copy that just saw a command on its way is waiting before
// the end of that command wakes it.
void CommandPrecedence::CommandStarted(std::atomic<bool> &own) {
    std::lock_guard lock(mutex_);
    if (!own.exchange(true))
        ++running_;
}

void CommandPrecedence::CommandEnded(std::atomic<bool> &own) {
    std::lock_guard lock(mutex_);
    if (own.exchange(false)) {
        --running_;
        ended_.notify_all();
    }
}

void CommandPrecedence::GiveWay(const std::atomic<bool> &own, std::chrono::milliseconds limit) {
    if (!OthersWaiting(own))
        return;
    std::unique_lock lock(mutex_);
    ended_.wait_for(lock, limit, [&] { return !OthersWaiting(own); });
}
