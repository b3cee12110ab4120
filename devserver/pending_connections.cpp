#include "pending_connections.h"

void PendingConnections::Ticket::Settle() {
    if (owner_)
        owner_->Release(address_);
    owner_ = nullptr;
}

std::unique_ptr<PendingConnections::Ticket> PendingConnections::Admit(std::uint32_t address) {
    std::lock_guard lock(mutex_);
    int &count = counts_[address];
    if (count >= kPerAddress)
        return nullptr;
    ++count;
    return std::make_unique<Ticket>(*this, address);
}

void PendingConnections::Release(std::uint32_t address) {
    std::lock_guard lock(mutex_);
    const auto it = counts_.find(address);
    if (it != counts_.end() && --it->second <= 0)
        counts_.erase(it);
}
