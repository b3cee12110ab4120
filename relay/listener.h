#pragma once

#include "key_pair.h"
#include "relay_config.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

// The loopback listener and its accept loop: every accepted connection gets a session on
// a thread of its own, with a key pair made while the listener waited for it.
class Listener {
public:
    explicit Listener(RelayConfig config);
    ~Listener();
    Listener(const Listener &) = delete;
    Listener &operator=(const Listener &) = delete;

    // Binds 127.0.0.1 on the configured port and listens; false when the port is taken.
    bool Open();

    // Accepts connections until Stop (the relay program never stops it).
    void AcceptLoop();
    void Stop();

private:
    std::shared_ptr<const KeyPair> MakeKeyPair();

    std::shared_ptr<const RelayConfig> config_;
    int fd_ = -1;
    std::atomic<bool> stopping_{false};
};

// The whole program: command line, start-up, the accept loop on its own thread and the
// main thread serving the credentials dialog. Returns only at a start-up failure, with
// the exit code.
int RunRelayProgram(const std::vector<std::string> &arguments);
