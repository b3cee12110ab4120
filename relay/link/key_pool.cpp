#include "relay/link/key_pool.h"

#include "relay/common/relay_debug.h"

#include <chrono>
#include <system_error>

namespace {
// A key generation that fails is tried again after this pause.
constexpr auto kRetryPause = std::chrono::milliseconds(200);
} // namespace

KeyPool::KeyPool(int ahead) : ahead_(ahead > 0 ? static_cast<std::size_t>(ahead) : 0) {
    if (ahead_ == 0)
        return;
    try {
        maker_ = std::thread([this] { MakeAhead(); });
    } catch (const std::system_error &) {
        RelayDebug("key pool: no thread; pairs are made per session");
    }
}

KeyPool::~KeyPool() {
    StopMaker();
}

void KeyPool::StopMaker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    std::lock_guard joining(joinMutex_);
    if (maker_.joinable())
        maker_.join();
}

std::shared_ptr<const KeyPair> KeyPool::Take() {
    {
        std::lock_guard lock(mutex_);
        if (!ready_.empty()) {
            auto keyPair = std::move(ready_.front());
            ready_.pop_front();
            changed_.notify_all();
            return keyPair;
        }
    }
    return KeyPair::Generate();
}

void KeyPool::MakeAhead() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        changed_.wait(lock, [this] { return stopping_ || ready_.size() < ahead_; });
        if (stopping_)
            return;
        lock.unlock();
        auto keyPair = KeyPair::Generate();
        lock.lock();
        if (keyPair) {
            ready_.push_back(std::move(keyPair));
        } else {
            RelayDebug("key generation failed; trying again");
            changed_.wait_for(lock, kRetryPause, [this] { return stopping_; });
        }
    }
}
