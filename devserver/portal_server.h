#pragma once

#include "http_request.h"
#include "portal_routes.h"

#include <chrono>
#include <microhttpd.h>
#include <mutex>
#include <optional>
#include <set>
#include <string>

// The web portal's own listening port: plain HTTP through libmicrohttpd, one request per
// connection, each connection on a thread of its own (a bounded number of them).
class PortalServer {
public:
    static constexpr int kMaxConnections = 64;
    // One client address's share: slow requests from it leave room for everyone else (a
    // browser opens a few connections to one server at a time).
    static constexpr int kMaxConnectionsPerAddress = 16;

    explicit PortalServer(PortalRoutes &routes, HttpLimits limits = {});
    ~PortalServer();
    PortalServer(const PortalServer &) = delete;
    PortalServer &operator=(const PortalServer &) = delete;

    // Binds the port and starts serving on it.
    bool Listen(const std::string &host, int port, std::string &error);
    int port() const { return port_; }

    // Ends, until Stop(), every connection whose request is not in whole within the time
    // limit; then closes the open connections and waits for their threads. True once they
    // have all ended (the library waits for each; none blocks for long).
    bool Run();
    // Safe from any thread.
    void Stop();

    struct Connection; // what the server keeps of one accepted connection

private:
    static void NotifyConnection(void *self, MHD_Connection *connection, void **socketContext,
                                 MHD_ConnectionNotificationCode event);
    static void *NoteTarget(void *self, const char *uri, MHD_Connection *connection);
    static MHD_Result Access(void *self, MHD_Connection *connection, const char *url, const char *method,
                             const char *version, const char *upload, std::size_t *uploadSize,
                             void **requestState);

    // The refusal of a request whose head breaks the limits or the rules, if it does.
    std::optional<HttpResponse> CheckHead(MHD_Connection *connection, Connection &state);
    MHD_Result Answer(MHD_Connection *connection, Connection &state, HttpResponse response);
    // Closes the connections past their deadline; the time until the next deadline.
    std::chrono::milliseconds ExpireLateRequests();

    PortalRoutes &routes_;
    const HttpLimits limits_;
    MHD_Daemon *daemon_ = nullptr;
    int port_ = 0;
    int wakePipe_[2] = {-1, -1};

    std::mutex mutex_;
    std::set<Connection *> waiting_; // connections whose request is not answered yet
};
