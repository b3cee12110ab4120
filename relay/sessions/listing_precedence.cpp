#include "relay/sessions/listing_precedence.h"

void ListingPrecedence::ListingStarted() {
    ++running_;
}

void ListingPrecedence::ListingEnded() {
    // Under the lock: a copy that just saw a listing running is waiting before this wakes it.
    std::lock_guard lock(mutex_);
    if (--running_ == 0)
        ended_.notify_all();
}

void ListingPrecedence::GiveWay(std::chrono::milliseconds limit) {
    if (running_.load() == 0)
        return;
    std::unique_lock lock(mutex_);
    ended_.wait_for(lock, limit, [this] { return running_.load() == 0; });
}
