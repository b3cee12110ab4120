#include "portal_server.h"

#include "portal_head_check.h"
#include "portal_pages.h"
#include "server_log.h"
#include "tcp_listener.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <openssl/crypto.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;

// One accepted connection; it carries one request, as every answer closes it.
struct PortalServer::Connection {
    int fd = -1;
    std::chrono::steady_clock::time_point deadline;
    std::string target; // as the request line has it: percent-encoded, with the query
    std::string body;
    bool bodyTooLarge = false;
    bool expired = false; // closed for being late; no answer may follow
};

namespace {

// How often a head that came in part is looked at again.
constexpr std::chrono::milliseconds kHeadTick{10};

// Written straight to the socket of a request that is late: the library has no answer
// queued on it, and it is closed right after.
constexpr std::string_view kLateAnswer = "HTTP/1.1 408 Request Timeout\r\n"
                                         "Content-Type: text/plain; charset=utf-8\r\n"
                                         "Content-Length: 36\r\n"
                                         "Connection: close\r\n\r\n"
                                         "The request did not arrive in time.\n";

HttpResponse Refusal(int status, const char *title, const char *why) {
    return PageResponse(status, MessagePage(PortalLanguage::English, title, why));
}

const char *ReasonPhrase(int status) {
    switch (status) {
    case 413:
        return "Content Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Bad Request";
    }
}

// The portal's answer to a head the library is not shown: written whole, once, and the
// connection closed. What the client sent so far is read first, so that closing with it
// unread does not reset the connection before the client has read the answer.
void RefuseArrival(int fd, int status) {
    const HttpResponse page =
        status == 400 ? Refusal(400, "Bad request", "The request is not well formed.")
        : status == 505
            ? Refusal(505, "Version not supported", "The request's HTTP version is not supported.")
            : Refusal(status, "Request too large",
                      status == 431 ? "The request head is too large." : "The request is too large.");
    char discard[4096];
    for (int i = 0; i < 16 && ::recv(fd, discard, sizeof discard, MSG_DONTWAIT) > 0; ++i) {
    }
    const std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + ReasonPhrase(status) +
                               "\r\nContent-Type: " + page.contentType +
                               "\r\nContent-Length: " + std::to_string(page.body.size()) +
                               "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff"
                               "\r\nX-Frame-Options: DENY\r\nContent-Security-Policy: frame-ancestors 'none'"
                               "\r\nConnection: close\r\n\r\n" +
                               page.body;
    [[maybe_unused]] auto sent = ::send(fd, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

struct HeadCollection {
    HttpRequest *request;
    std::size_t count = 0;
    bool repeatedLengthOrHost = false;
};

MHD_Result CollectHeader(void *cls, MHD_ValueKind, const char *name, const char *value) {
    auto &collection = *static_cast<HeadCollection *>(cls);
    ++collection.count;
    const std::string key = Lower(name);
    auto [it, inserted] = collection.request->headers.emplace(key, value ? value : "");
    if (!inserted) {
        if (key == "content-length" || key == "host")
            collection.repeatedLengthOrHost = true; // two lengths or hosts: the request cannot be trusted
        it->second += std::string(", ") + (value ? value : "");
    }
    return MHD_YES;
}

// The address and port the connection arrived at, and the client's.
void NoteLocalAddress(int fd, HttpRequest &request) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    char text[INET_ADDRSTRLEN];
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0 &&
        address.sin_family == AF_INET && ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text)) {
        request.localAddress = text;
        request.localPort = ntohs(address.sin_port);
    }
    request.clientAddress = PeerAddressOf(fd);
}

PortalServer::Connection *ConnectionOf(MHD_Connection *connection) {
    const auto *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<PortalServer::Connection *>(info->socket_context) : nullptr;
}

// The library's response for ours: a file is sent from its descriptor, which it then closes.
MHD_Response *LibraryResponse(HttpResponse &response) {
    MHD_Response *made = nullptr;
    if (response.file) {
        const int fd = ::fcntl(response.file->fd, F_DUPFD_CLOEXEC, 0); // the library closes its own
        if (fd >= 0 && !(made = MHD_create_response_from_fd64(response.fileSize, fd)))
            ::close(fd);
        if (!made) {
            response = Refusal(404, "Not found", "The file could not be read.");
        }
    }
    if (!made)
        made = MHD_create_response_from_buffer(response.body.size(), response.body.data(),
                                               MHD_RESPMEM_MUST_COPY);
    if (!made)
        return nullptr;
    MHD_add_response_header(made, MHD_HTTP_HEADER_CONTENT_TYPE, response.contentType.c_str());
    MHD_add_response_header(made, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    MHD_add_response_header(made, "X-Content-Type-Options", "nosniff");
    // No page of the portal is meant to be shown inside another page (the client's help
    // panel shows them as pages of their own).
    MHD_add_response_header(made, "X-Frame-Options", "DENY");
    MHD_add_response_header(made, "Content-Security-Policy", "frame-ancestors 'none'");
    MHD_add_response_header(made, MHD_HTTP_HEADER_CONNECTION, "close");
    for (const auto &[name, value] : response.headers)
        MHD_add_response_header(made, name.c_str(), value.c_str());
    return made;
}

} // namespace

PortalServer::PortalServer(PortalRoutes &routes, HttpLimits limits) : routes_(routes), limits_(limits) {
    if (::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        wakePipe_[0] = wakePipe_[1] = -1;
}

PortalServer::~PortalServer() {
    if (daemon_)
        MHD_stop_daemon(daemon_);
    for (const Arrival &arrival : arrivals_)
        ::close(arrival.fd);
    if (listenFd_ >= 0)
        ::close(listenFd_);
    for (int fd : wakePipe_)
        if (fd >= 0)
            ::close(fd);
}

bool PortalServer::Listen(const std::string &host, int port, std::string &error) {
    listenFd_ = ListenOnIPv4(host, port, 64, port_, error);
    if (listenFd_ < 0)
        return false;
    ::fcntl(listenFd_, F_SETFL, ::fcntl(listenFd_, F_GETFL) | O_NONBLOCK);
    // The library's limits are the outer bounds; Run() has checked the head's size before
    // the library reads it. Its buffer holds the head, the headers' bookkeeping and the
    // answer's head. A connection silent for the whole time limit and a second more (a late
    // request gets its 408 from Run() first) is dropped: that bounds a client that stops
    // reading. The exact header, body and time limits are checked here, on each request.
    const auto idleSeconds =
        static_cast<unsigned>(std::chrono::ceil<std::chrono::seconds>(limits_.timeLimit).count() + 1);
    const std::size_t memory = limits_.maxHead + 64 * limits_.maxHeaders + 2048;
    daemon_ =
        MHD_start_daemon(MHD_USE_THREAD_PER_CONNECTION | MHD_USE_POLL_INTERNAL_THREAD | MHD_USE_NO_LISTEN_SOCKET |
                             MHD_USE_ITC,
                         0, nullptr, nullptr, &PortalServer::Access, this,
                         MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(kMaxConnections),
                         MHD_OPTION_PER_IP_CONNECTION_LIMIT, static_cast<unsigned>(kMaxConnectionsPerAddress),
                         MHD_OPTION_CONNECTION_MEMORY_LIMIT, memory, MHD_OPTION_CONNECTION_TIMEOUT,
                         idleSeconds, MHD_OPTION_NOTIFY_CONNECTION, &PortalServer::NotifyConnection, this,
                         MHD_OPTION_URI_LOG_CALLBACK, &PortalServer::NoteTarget, this, MHD_OPTION_END);
    if (!daemon_) {
        ::close(listenFd_);
        listenFd_ = -1;
        error = "the HTTP server did not start";
        return false;
    }
    return true;
}

void PortalServer::Stop() {
    const char byte = 1;
    // The byte is never read back, so the pipe stays readable and a Run that starts after Stop
    // ends at once.
    if (wakePipe_[1] >= 0) [[maybe_unused]]
        auto ignored = ::write(wakePipe_[1], &byte, 1);
}

bool PortalServer::Run() {
    std::vector<pollfd> watched;
    for (;;) {
        // A head that came in part is looked at again on a short tick: the bytes stay in the
        // socket for the library, so it stays readable and cannot be waited on.
        auto wait = std::min(ExpireLateRequests(), std::chrono::milliseconds(200));
        watched.assign({{wakePipe_[0], POLLIN, 0}, {listenFd_, POLLIN, 0}});
        const auto now = std::chrono::steady_clock::now();
        for (const Arrival &arrival : arrivals_) {
            watched.push_back({arrival.fd, static_cast<short>(POLLRDHUP | (arrival.seen ? 0 : POLLIN)), 0});
            wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(arrival.deadline - now));
            if (arrival.seen)
                wait = std::min(wait, kHeadTick);
        }
        wait = std::max(wait, std::chrono::milliseconds(1));
        const int ready = ::poll(watched.data(), watched.size(), static_cast<int>(wait.count()));
        if ((ready < 0 && errno != EINTR) || (ready > 0 && watched[0].revents))
            break;
        // Each is looked at when it has news, on its tick, or at its deadline.
        const auto looked = std::chrono::steady_clock::now();
        std::size_t kept = 0;
        for (std::size_t i = 0; i < arrivals_.size(); ++i) {
            Arrival &arrival = arrivals_[i];
            const short events = ready > 0 ? watched[i + 2].revents : 0;
            const bool due = events || looked >= arrival.deadline ||
                             (arrival.seen && looked - arrival.lookedAt >= kHeadTick);
            if (!due || !Settle(arrival, events))
                arrivals_[kept++] = arrival;
        }
        arrivals_.resize(kept);
        if (ready > 0 && watched[1].revents)
            AcceptArrivals();
    }
    for (const Arrival &arrival : arrivals_)
        ::close(arrival.fd);
    arrivals_.clear();
    if (daemon_)
        MHD_stop_daemon(daemon_); // closes every connection and waits for its thread
    daemon_ = nullptr;
    return true;
}

std::chrono::milliseconds PortalServer::ExpireLateRequests() {
    const auto now = std::chrono::steady_clock::now();
    auto next = now + 1h;
    std::lock_guard lock(mutex_);
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        Connection &connection = **it;
        if (connection.deadline > now) {
            next = std::min(next, connection.deadline);
            ++it;
            continue;
        }
        // The library closes the socket only after it reports the connection closed, which
        // waits for this lock: the descriptor is still the connection's own.
        connection.expired = true;
        [[maybe_unused]] auto sent =
            ::send(connection.fd, kLateAnswer.data(), kLateAnswer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        ::shutdown(connection.fd, SHUT_RDWR);
        it = waiting_.erase(it);
    }
    return std::chrono::ceil<std::chrono::milliseconds>(next - now);
}

void PortalServer::AcceptArrivals() {
    for (int i = 0; i < kMaxConnections; ++i) {
        Arrival arrival;
        socklen_t length = sizeof arrival.address;
        arrival.fd = ::accept4(listenFd_, reinterpret_cast<sockaddr *>(&arrival.address), &length,
                               SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (arrival.fd < 0)
            return;
        // The same shares as the library keeps for the connections it was handed.
        const auto fromThere = std::count_if(arrivals_.begin(), arrivals_.end(), [&](const Arrival &other) {
            return other.address.sin_addr.s_addr == arrival.address.sin_addr.s_addr;
        });
        if (length != sizeof arrival.address || arrival.address.sin_family != AF_INET ||
            arrivals_.size() >= static_cast<std::size_t>(kMaxConnections) ||
            fromThere >= kMaxConnectionsPerAddress) {
            ::close(arrival.fd);
            continue;
        }
        arrival.deadline = std::chrono::steady_clock::now() + limits_.timeLimit;
        if (!Settle(arrival, 0)) // the head often comes with the connection
            arrivals_.push_back(arrival);
    }
}

bool PortalServer::Settle(Arrival &arrival, short events) {
    std::string head(limits_.maxHead + 1, '\0');
    const auto got = ::recv(arrival.fd, head.data(), head.size(), MSG_PEEK | MSG_DONTWAIT);
    const bool hungUp = (events & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
    if (got == 0 || (got < 0 && (errno != EAGAIN || hungUp))) {
        ::close(arrival.fd); // gone before its head was in: nobody to answer
        return true;
    }
    head.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    const HeadVerdict verdict = CheckRequestHead(head, limits_);
    if (verdict.kind == HeadVerdict::Whole) {
        HandOver(arrival);
        return true;
    }
    if (verdict.kind == HeadVerdict::Refused) {
        RefuseArrival(arrival.fd, verdict.status);
        ::close(arrival.fd);
        return true;
    }
    if (hungUp) {
        ::close(arrival.fd);
        return true;
    }
    if (std::chrono::steady_clock::now() >= arrival.deadline) {
        [[maybe_unused]] auto sent =
            ::send(arrival.fd, kLateAnswer.data(), kLateAnswer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        ::shutdown(arrival.fd, SHUT_WR);
        ::close(arrival.fd);
        return true;
    }
    arrival.seen = head.size();
    arrival.lookedAt = std::chrono::steady_clock::now();
    return false;
}

void PortalServer::HandOver(const Arrival &arrival) {
    {
        std::lock_guard lock(mutex_);
        handedDeadlines_[arrival.fd] = arrival.deadline;
    }
    // The library closes the socket when it does not take it.
    if (MHD_add_connection(daemon_, arrival.fd, reinterpret_cast<const sockaddr *>(&arrival.address),
                           sizeof arrival.address) != MHD_YES) {
        std::lock_guard lock(mutex_);
        handedDeadlines_.erase(arrival.fd);
    }
}

void PortalServer::NotifyConnection(void *self, MHD_Connection *connection, void **socketContext,
                                    MHD_ConnectionNotificationCode event) {
    auto &server = *static_cast<PortalServer *>(self);
    if (event == MHD_CONNECTION_NOTIFY_STARTED) {
        const auto *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        auto *state = new Connection;
        state->fd = info ? info->connect_fd : -1;
        state->deadline = std::chrono::steady_clock::now() + server.limits_.timeLimit;
        *socketContext = state;
        std::lock_guard lock(server.mutex_);
        if (auto handed = server.handedDeadlines_.find(state->fd); handed != server.handedDeadlines_.end()) {
            state->deadline = handed->second; // the time limit runs from the connection's arrival
            server.handedDeadlines_.erase(handed);
        }
        server.waiting_.insert(state);
        return;
    }
    auto *state = static_cast<Connection *>(*socketContext);
    {
        std::lock_guard lock(server.mutex_);
        server.waiting_.erase(state);
    }
    delete state;
    *socketContext = nullptr;
    OPENSSL_thread_stop(); // this connection's thread ends with it
}

void *PortalServer::NoteTarget(void *, const char *uri, MHD_Connection *connection) {
    // The library hands the routes a decoded path; they decode it themselves, so that an
    // escaped "/" or a broken escape stays what it is.
    if (Connection *state = ConnectionOf(connection))
        state->target = uri ? uri : "";
    return nullptr;
}

MHD_Result PortalServer::Access(void *self, MHD_Connection *connection, const char *, const char *method,
                                const char *, const char *upload, std::size_t *uploadSize,
                                void **requestState) {
    auto &server = *static_cast<PortalServer *>(self);
    Connection *state = ConnectionOf(connection);
    if (!state)
        return MHD_NO;
    if (!*requestState) { // the head is in; the body, if any, follows
        *requestState = state;
        if (auto refusal = server.CheckHead(connection, *state))
            return server.Answer(connection, *state, *refusal);
        return MHD_YES;
    }
    if (*uploadSize > 0) {
        // A body without a length is read to its end, within the time limit, before the
        // answer: the library takes none while a body arrives. Only its start is kept.
        state->bodyTooLarge =
            state->bodyTooLarge || state->body.size() + *uploadSize > server.limits_.maxBody;
        if (!state->bodyTooLarge)
            state->body.append(upload, *uploadSize);
        *uploadSize = 0;
        return MHD_YES;
    }
    if (state->bodyTooLarge)
        return server.Answer(connection, *state,
                             Refusal(413, "Request too large", "The request is too large."));

    HttpRequest request;
    request.method = method;
    const auto question = state->target.find('?');
    request.path = state->target.substr(0, question);
    request.query = question == std::string::npos ? std::string() : state->target.substr(question + 1);
    HeadCollection collection{&request};
    MHD_get_connection_values(connection, MHD_HEADER_KIND, &CollectHeader, &collection);
    request.body = std::move(state->body);
    NoteLocalAddress(state->fd, request);
    return server.Answer(connection, *state, server.routes_.Handle(request));
}

std::optional<HttpResponse> PortalServer::CheckHead(MHD_Connection *connection, Connection &state) {
    HttpRequest request;
    HeadCollection collection{&request};
    MHD_get_connection_values(connection, MHD_HEADER_KIND, &CollectHeader, &collection);
    const auto *size = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE);
    if (collection.count > limits_.maxHeaders || (size && size->header_size > limits_.maxHead))
        return Refusal(431, "Request too large", "The request head is too large.");
    if (!state.target.starts_with('/') || collection.repeatedLengthOrHost)
        return Refusal(400, "Bad request", "The request is not well formed.");
    const std::string lengthText = request.Header("content-length");
    std::size_t length = 0;
    if (!lengthText.empty()) {
        const auto [end, ec] =
            std::from_chars(lengthText.data(), lengthText.data() + lengthText.size(), length);
        if (ec == std::errc::result_out_of_range || (ec == std::errc() && length > limits_.maxBody))
            return Refusal(413, "Request too large", "The request is too large.");
    }
    return std::nullopt;
}

MHD_Result PortalServer::Answer(MHD_Connection *connection, Connection &state, HttpResponse response) {
    {
        std::lock_guard lock(mutex_);
        if (state.expired)
            return MHD_NO; // already answered 408 and shut down
        waiting_.erase(&state);
    }
    MHD_Response *made = LibraryResponse(response);
    if (!made)
        return MHD_NO;
    const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(response.status), made);
    MHD_destroy_response(made);
    return queued;
}
