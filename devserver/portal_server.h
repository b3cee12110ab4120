#pragma once

#include "http_request.h"
#include "portal_routes.h"

#include <chrono>
#include <microhttpd.h>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The web portal's own listening port: plain HTTP through libmicrohttpd, one request per
// connection, each connection on a thread of its own (a bounded number of them). Run()
// accepts the connections and looks at each request head first: a head the library would
// answer with a reply of its own is refused here, a good one goes on to the library.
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

    // Accepts connections and ends, until Stop(), every connection whose request is not in
    // whole within the time limit; then closes the open connections and waits for their threads. True once they
    // have all ended (the library waits for each; none blocks for long).
    bool Run();
    // Safe from any thread.
    void Stop();

    struct Connection; // what the server keeps of one accepted connection

private:
    // An accepted connection whose request head has not come in whole yet.
    struct Arrival {
        int fd = -1;
        sockaddr_in address{};
        std::chrono::steady_clock::time_point deadline;
        std::size_t seen = 0; // bytes of the head already looked at
        std::chrono::steady_clock::time_point lookedAt;
    };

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
    void AcceptArrivals();
    // Hands the arrival on, refuses or ends it; false while its head is still awaited.
    bool Settle(Arrival &arrival, short events);
    void HandOver(const Arrival &arrival);

    PortalRoutes &routes_;
    const HttpLimits limits_;
    MHD_Daemon *daemon_ = nullptr;
    int port_ = 0;
    int listenFd_ = -1;
    int wakePipe_[2] = {-1, -1};
    std::vector<Arrival> arrivals_; // Run()'s own

    std::mutex mutex_;
    std::set<Connection *> waiting_; // connections whose request is not answered yet
    // The deadlines of sockets being handed to the library, which starts them as connections.
    std::map<int, std::chrono::steady_clock::time_point> handedDeadlines_;
};
