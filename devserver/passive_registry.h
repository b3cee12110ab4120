#pragma once

#include "link_channel.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

// One PASV request: a virtual port that a data link names in its port block. The link
// may arrive before or after the transfer command; it is handed over here.
class PassiveSlot {
public:
    using Clock = std::chrono::steady_clock;

    PassiveSlot(int port, std::string account, std::uint64_t sessionId, Clock::time_point deadline)
        : port_(port), account_(std::move(account)), sessionId_(sessionId), deadline_(deadline) {}

    int port() const { return port_; }
    const std::string &account() const { return account_; }
    std::uint64_t sessionId() const { return sessionId_; }

    // From the data link's thread: false when the slot was dropped or its time ran out.
    bool Deliver(std::unique_ptr<LinkChannel> link);
    // From the session: waits up to `limit` for the link. Nothing yet, or nothing ever
    // once Over() (the deadline passed or the slot was dropped).
    std::unique_ptr<LinkChannel> Take(std::chrono::milliseconds limit);
    bool Over();
    // A slot without a link by its deadline is dropped; a taken one is done.
    void Drop();

private:
    const int port_;
    const std::string account_;
    const std::uint64_t sessionId_;
    const Clock::time_point deadline_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::unique_ptr<LinkChannel> link_;
    bool dropped_ = false;
};

class PassiveRegistry {
public:
    static constexpr std::chrono::seconds kWaitForLink{30};

    // A fresh, unguessable virtual port for the session (any earlier slot of the same
    // session is dropped).
    std::shared_ptr<PassiveSlot> Open(const std::string &account, std::uint64_t sessionId);
    // The slot a data link names, when that link's account may use it.
    std::shared_ptr<PassiveSlot> Find(int port, const std::string &account);
    void Remove(const std::shared_ptr<PassiveSlot> &slot);
    void RemoveSession(std::uint64_t sessionId);
    // True while some PASV waits for its data link (or for its transfer command).
    bool AnyOpen();
    void DropAll(); // the server is stopping

private:
    std::mutex mutex_;
    std::map<int, std::shared_ptr<PassiveSlot>> slots_;
};
