#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

// The relay's file transfers give way to its listings. From a session's LIST until its
// listing is delivered, the data relays that copy a file wait before their next piece (at
// most `limit` at a time, so that a file moves on also under listings without end): the
// cores go to the listing, and the folder the user opens during a download comes about as
// fast as on an idle relay. Nothing is lost: the bytes wait in the sockets, the senders
// wait for them to be taken.
class ListingPrecedence {
public:
    void ListingStarted();
    void ListingEnded();

    // Returns at once when no listing runs; otherwise when none runs any more or after
    // `limit`.
    void GiveWay(std::chrono::milliseconds limit);

private:
    std::atomic<int> running_{0};
    std::mutex mutex_;
    std::condition_variable ended_;
};
