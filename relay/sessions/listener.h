#pragma once

#include "relay/common/relay_config.h"
#include "relay/link/key_pool.h"
#include "relay/network/concurrency_cap.h"
#include "relay/network/credentials.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

// The loopback listener and its accept loop: every accepted connection gets a session on
// a thread of its own, with a key pair made ahead while the relay waited for it.
class Listener {
public:
    explicit Listener(RelayConfig config);
    ~Listener();
    Listener(const Listener &) = delete;
    Listener &operator=(const Listener &) = delete;

    // Binds 127.0.0.1 on the configured port and listens; false when the port is taken.
    // With `anyPortWhenTaken` a taken port gives way to a free one the system picks.
    bool Open(bool anyPortWhenTaken = false);
    // The port it listens on, once open.
    int Port() const { return port_; }

    // Accepts connections until Stop (the relay program never stops it).
    void AcceptLoop();
    void Stop();

private:
    // Starts a session for the connection, or refuses it when too many run or no thread
    // can be had.
    void Serve(int client);

    std::shared_ptr<const RelayConfig> config_;
    std::shared_ptr<KeyPool> keyPool_;
    std::shared_ptr<ConcurrencyCap> sessions_;
    std::shared_ptr<ConcurrencyCap> dataRelays_;
    bool Bind(int port);

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
};

// The whole program: command line, start-up, the accept loop on its own thread and the
// main thread serving the tasks of `credentialsPrompt` (the program's dialog), which the
// HTTP tunnel asks. Returns only at a start-up failure, with the exit code.
int RunRelayProgram(const std::vector<std::string> &arguments, std::shared_ptr<CredentialsPrompt> credentialsPrompt);
