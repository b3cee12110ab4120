#pragma once

#include <atomic>
#include <memory>

class ConcurrencyCap;

// One place under a cap, given back when the slot is destroyed.
class CapSlot {
public:
    explicit CapSlot(std::shared_ptr<ConcurrencyCap> cap) : cap_(std::move(cap)) {}
    ~CapSlot();
    CapSlot(const CapSlot &) = delete;
    CapSlot &operator=(const CapSlot &) = delete;

private:
    std::shared_ptr<ConcurrencyCap> cap_;
};

// Counts the sessions (or data relays) that run at once and refuses more than `limit`.
class ConcurrencyCap : public std::enable_shared_from_this<ConcurrencyCap> {
public:
    static std::shared_ptr<ConcurrencyCap> Make(int limit);

    // A slot, or nothing when all are taken.
    std::unique_ptr<CapSlot> TryTake();
    int InUse() const { return inUse_; }

private:
    friend class CapSlot;
    explicit ConcurrencyCap(int limit) : limit_(limit) {}
    const int limit_;
    std::atomic<int> inUse_{0};
};
