#pragma once

#include "relay/common/relay_config.h"
#include "relay/link/key_pair.h"
#include "relay/link/key_pool.h"
#include "relay/network/concurrency_cap.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

// One accepted connection, handed by the listener to its ClientThread.
struct ClientSession {
    int clientFd = -1;
    std::shared_ptr<KeyPool> keyPool;             // the session's pair, usually made ahead
    std::shared_ptr<const RelayConfig> config;    // the command-line server, timing and limits
    std::shared_ptr<ConcurrencyCap> dataRelayCap; // process-wide count of data relays
    std::unique_ptr<CapSlot> slot;                // this session's place among those running
};

// What a control session shares with its data relays. Everything but the flags is fixed
// when the record is made; it lives as long as the longest of them (shared ownership).
struct DataLink {
    std::shared_ptr<const KeyPair> keyPair;
    std::shared_ptr<const RelayConfig> config;
    std::string serverHost;
    int serverPort = 443;
    std::string accountName;

    std::atomic<bool> listing{false};      // the current transfer is a directory listing
    std::atomic<int> runningDataRelays{0}; // data relays of the session not yet ended
    // Grows while a listing is collected and delivered: the session holds its replies only
    // as long as this moves.
    std::atomic<std::uint64_t> listingProgress{0};

    // Wakes the session held for a listing: called after clearing `listing` and after a
    // data relay ends. Taking the lock orders the change before the session's next look.
    void NotifyHold() {
        std::lock_guard lock(holdMutex);
        holdChanged.notify_all();
    }
    std::mutex holdMutex;
    std::condition_variable holdChanged;
};

// One passive reply: the fields of that transfer, owned by its data relay and the session
// that started it. A second passive reply gets a record of its own, so a data relay that
// still runs keeps its port, listener and flags.
struct PassiveTransfer {
    std::shared_ptr<DataLink> link;
    int serverPassivePort = 0;
    int listenerFd = -1;
    int localPort = 0;
    std::atomic<bool> ready{false};  // server connection made and listening, or failed; notified
    std::atomic<bool> failed{false}; // no server connection
    std::unique_ptr<CapSlot> slot;   // this data relay's place among those running
};
