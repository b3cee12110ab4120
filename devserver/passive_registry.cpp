#include "passive_registry.h"

#include <algorithm>
#include <openssl/rand.h>

bool PassiveSlot::Deliver(std::unique_ptr<LinkChannel> link) {
    std::lock_guard lock(mutex_);
    // A refused link is destroyed with the parameter; the caller doesn't get it back.
    if (dropped_ || link_ || Clock::now() > deadline_)
        return false;
    link_ = std::move(link);
    arrived_.notify_all();
    return true;
}

std::unique_ptr<LinkChannel> PassiveSlot::Take(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // With 10 seconds to the deadline and a limit of 30, this waits 10. The predicate catches a
    // link that came before the call.
    arrived_.wait_until(lock, std::min(deadline_, Clock::now() + limit),
                        [this] { return link_ || dropped_; });
    if (link_)
        dropped_ = true; // one link per PASV
    return std::move(link_);
}

bool PassiveSlot::Over() {
    std::lock_guard lock(mutex_);
    return dropped_ || Clock::now() >= deadline_;
}

void PassiveSlot::Drop() {
    std::lock_guard lock(mutex_);
    dropped_ = true;
    link_.reset();
    arrived_.notify_all();
}

std::shared_ptr<PassiveSlot> PassiveRegistry::Open(const std::string &account, std::uint64_t sessionId) {
    // Must come before the lock, because RemoveSession takes the same non-recursive mutex.
    RemoveSession(sessionId);
    std::lock_guard lock(mutex_);
    for (;;) {
        std::uint16_t random = 0;
        if (RAND_bytes(reinterpret_cast<unsigned char *>(&random), sizeof random) != 1)
            return nullptr;
        // Maps into 1024 to 65535: a random 64512 gives 1024.
        const int port = 1024 + random % (65536 - 1024);
        if (slots_.count(port))
            continue;
        auto slot =
            std::make_shared<PassiveSlot>(port, account, sessionId, PassiveSlot::Clock::now() + kWaitForLink);
        slots_[port] = slot;
        return slot;
    }
}

std::shared_ptr<PassiveSlot> PassiveRegistry::Find(int port, const std::string &account) {
    std::lock_guard lock(mutex_);
    const auto it = slots_.find(port);
    // The relay names the account it signed in with; it leaves the name empty when the
    // client's first line was not USER.
    if (it == slots_.end() || (!account.empty() && it->second->account() != account))
        return nullptr;
    return it->second;
}

void PassiveRegistry::Remove(const std::shared_ptr<PassiveSlot> &slot) {
    if (!slot)
        return;
    slot->Drop();
    std::lock_guard lock(mutex_);
    const auto it = slots_.find(slot->port());
    // The port may already belong to a newer slot, which must stay.
    if (it != slots_.end() && it->second == slot)
        slots_.erase(it);
}

bool PassiveRegistry::AnyOpen() {
    std::lock_guard lock(mutex_);
    return !slots_.empty();
}

void PassiveRegistry::RemoveSession(std::uint64_t sessionId) {
    std::lock_guard lock(mutex_);
    for (auto it = slots_.begin(); it != slots_.end();) {
        if (it->second->sessionId() == sessionId) {
            it->second->Drop();
            it = slots_.erase(it);
        } else {
            ++it;
        }
    }
}

void PassiveRegistry::DropAll() {
    std::lock_guard lock(mutex_);
    for (auto &[port, slot] : slots_)
        slot->Drop();
    slots_.clear();
}
