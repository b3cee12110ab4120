#pragma once

#include "portal_routes.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

// The web portal's own listening port: plain HTTP, one request per connection, each
// connection on a thread of its own (a bounded number of them).
class PortalServer {
public:
    static constexpr int kMaxConnections = 64;

    explicit PortalServer(PortalRoutes &routes, HttpLimits limits = {});
    ~PortalServer();
    PortalServer(const PortalServer &) = delete;
    PortalServer &operator=(const PortalServer &) = delete;

    bool Listen(const std::string &host, int port, std::string &error);
    int port() const { return port_; }

    // Accepts until Stop(); then shuts the open connections down and waits (a few seconds
    // at most) for their threads. False when some did not end in time.
    bool Run();
    // Safe from any thread.
    void Stop();

private:
    void Serve(int fd);
    void Untrack(std::uint64_t id);

    PortalRoutes &routes_;
    const HttpLimits limits_;
    int listenFd_ = -1;
    int port_ = 0;
    int wakePipe_[2] = {-1, -1};

    std::mutex mutex_;
    std::condition_variable threadEnded_;
    std::map<std::uint64_t, int> connections_;
    std::uint64_t nextConnection_ = 1;
    int threads_ = 0;
};
