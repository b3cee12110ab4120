#include "relay/network/concurrency_cap.h"

CapSlot::~CapSlot() {
    --cap_->inUse_;
}

std::shared_ptr<ConcurrencyCap> ConcurrencyCap::Make(int limit) {
    return std::shared_ptr<ConcurrencyCap>(new ConcurrencyCap(limit));
}

std::unique_ptr<CapSlot> ConcurrencyCap::TryTake() {
    int taken = inUse_.load();
    do {
        if (taken >= limit_)
            return nullptr;
    } while (!inUse_.compare_exchange_weak(taken, taken + 1));
    return std::make_unique<CapSlot>(shared_from_this());
}
