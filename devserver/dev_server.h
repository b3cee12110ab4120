#pragma once

#include "pending_connections.h"
#include "refusal_log.h"
#include "server_context.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

// The one listening port: accepts connections and gives each its own thread, which
// tells the kind from the first bytes (connection_dispatch.h).
class DevServer {
public:
    static constexpr int kMaxConnections = 1024;
    // Room for a burst of connections while the accepting thread is busy; excess ones are
    // accepted and closed rather than left to the kernel's queue.
    static constexpr int kBacklog = 1024;

    explicit DevServer(ServerContext &context);
    ~DevServer();
    DevServer(const DevServer &) = delete;
    DevServer &operator=(const DevServer &) = delete;

    // Binds and listens; the bound port (the requested one, or a free one for 0).
    bool Listen(const std::string &host, int port, std::string &error);
    int port() const { return port_; }

    // Accepts until Stop(); then shuts every open connection down and waits (a few
    // seconds at most) for their threads to end. False when some did not end in time.
    bool Run();
    // Safe from any thread.
    void Stop();

private:
    void Untrack(std::uint64_t id);

    ServerContext &context_;
    int listenFd_ = -1;
    int port_ = 0;
    int wakePipe_[2] = {-1, -1};

    std::mutex mutex_;
    std::condition_variable threadEnded_;
    PendingConnections pending_;
    RefusalLog pastAddressLimit_{"too many connections of that address have not signed in"};
    RefusalLog pastTotalLimit_{"the server serves as many connections as it can"};
    std::map<std::uint64_t, int> connections_; // connection id -> socket, for the shut-down
    std::uint64_t nextConnection_ = 1;
    int threads_ = 0;
};
