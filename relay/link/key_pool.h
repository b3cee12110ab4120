#pragma once

#include "relay/link/key_pair.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

// Key pairs made ahead on a thread of their own, so that a connection finds its fresh pair
// ready: one pair takes tens of milliseconds. When a burst of connections empties the
// pool, each session makes its missing pair on its own thread instead of queueing.
class KeyPool {
public:
    explicit KeyPool(int ahead);
    ~KeyPool(); // stops the maker and waits for it
    KeyPool(const KeyPool &) = delete;
    KeyPool &operator=(const KeyPool &) = delete;

    // A pair that nobody else gets; nothing only when key generation fails.
    std::shared_ptr<const KeyPair> Take();

    // Ends the making ahead and waits for a pair being made; Take() then makes pairs itself.
    void StopMaker();

private:
    void MakeAhead();

    const std::size_t ahead_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<const KeyPair>> ready_;
    bool stopping_ = false;
    std::mutex joinMutex_; // the owner's stop and the destructor may both stop the maker
    std::thread maker_;
};
