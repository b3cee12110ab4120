/*
 * Accepts connections on the listening socket and answers one request on each, on a detached
 * thread of its own. Listen must succeed before Run, which waits on that socket and on a pipe that
 * Stop writes to. Serve reads the request, has PortalRoutes answer it and sends the result. The
 * open connections and the thread count are shared under mutex_, and Run uses them at the end to
 * shut down what is still open and wait for the threads.
 */
#include "portal_server.h"

#include "portal_pages.h"
#include "tcp_listener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <openssl/crypto.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// After the answer, what the client still sends is read and dropped for a moment: closing
// with unread bytes would reset the connection and could lose the answer on its way.
void LingerAndClose(NetSocket &socket) {
    socket.ShutdownWrite();
    const auto end = NetSocket::Clock::now() + 1s;
    char sink[4096];
    std::size_t dropped = 0;
    // Bounded by one second and by 1 MiB, so a client that keeps sending cannot hold the thread.
    while (NetSocket::Clock::now() < end && dropped < (1u << 20)) {
        const ssize_t got = socket.ReadSome(sink, sizeof sink, 200ms);
        if (got == 0 || got == -1)
            break;
        if (got > 0)
            dropped += static_cast<std::size_t>(got);
    }
}

// The address and port the connection arrived at.
void NoteLocalAddress(int fd, HttpRequest &request) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    char text[INET_ADDRSTRLEN];
    // Asked of the accepted socket, so it is a real address even when the server listens on
    // 0.0.0.0. IsForeignPost compares Origin and Host with it.
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0 &&
        address.sin_family == AF_INET && ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text)) {
        request.localAddress = text;
        request.localPort = ntohs(address.sin_port);
    }
}

bool SendFile(NetSocket &socket, const std::filesystem::path &path, std::uint64_t size) {
    std::ifstream in(path, std::ios::binary);
    char chunk[64 * 1024];
    while (size > 0 && in) {
        // Never reads past the given size, even if the file has grown: 150000 bytes go out as
        // 65536, 65536 and 18928. A file that has shrunk makes the result false.
        in.read(chunk, static_cast<std::streamsize>(std::min<std::uint64_t>(sizeof chunk, size)));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got == 0 || !socket.SendAll(chunk, got))
            return false;
        size -= got;
    }
    return size == 0;
}

} // namespace

PortalServer::PortalServer(PortalRoutes &routes, HttpLimits limits) : routes_(routes), limits_(limits) {
    if (::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        wakePipe_[0] = wakePipe_[1] = -1;
}

PortalServer::~PortalServer() {
    if (listenFd_ >= 0)
        ::close(listenFd_);
    for (int fd : wakePipe_)
        if (fd >= 0)
            ::close(fd);
}

bool PortalServer::Listen(const std::string &host, int port, std::string &error) {
    listenFd_ = ListenOnIPv4(host, port, 64, port_, error);
    return listenFd_ >= 0;
}

void PortalServer::Stop() {
    const char byte = 1;
    // The byte is never read back, so the pipe stays readable and a Run that starts after Stop
    // ends at once.
    if (wakePipe_[1] >= 0) [[maybe_unused]]
        auto ignored = ::write(wakePipe_[1], &byte, 1);
}

void PortalServer::Untrack(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    connections_.erase(id);
    --threads_;
    // Notified with the lock held: Run cannot see the zero count and return, after which the
    // server may be destroyed, while this call still uses the condition variable.
    threadEnded_.notify_all();
}

void PortalServer::Serve(int fd) {
    NetSocket socket(fd);
    HttpRequest request;
    const HttpReadStatus status = ReadHttpRequest(socket, limits_, request);
    if (status == HttpReadStatus::Closed)
        return;
    HttpResponse response;
    if (status == HttpReadStatus::Ok) {
        NoteLocalAddress(fd, request);
        response = routes_.Handle(request);
    } else {
        const char *why = status == HttpReadStatus::TooLarge   ? "The request is too large."
                          : status == HttpReadStatus::TimedOut ? "The request did not arrive in time."
                                                               : "The request is not well formed.";
        response = PageResponse(400, MessagePage(PortalLanguage::English, "Bad request", why));
    }
    const bool headOnly = request.method == "HEAD";
    if (socket.SendAll(SerializeResponse(response, headOnly)) && response.file && !headOnly)
        SendFile(socket, *response.file, response.fileSize);
    LingerAndClose(socket);
}

bool PortalServer::Run() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents)
            break;
        if (!(fds[0].revents & POLLIN))
            continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // With no descriptor left the connection stays pending and poll returns at once; the
            // pause keeps the loop from spinning.
            if (errno == EMFILE || errno == ENFILE)
                std::this_thread::sleep_for(100ms);
            continue;
        }
        std::uint64_t id;
        {
            std::lock_guard lock(mutex_);
            if (threads_ >= kMaxConnections) {
                ::close(fd);
                continue;
            }
            // Entered before the thread starts, so that Untrack finds the entry however fast the
            // thread ends.
            id = nextConnection_++;
            connections_[id] = fd;
            ++threads_;
        }
        try {
            std::thread([this, id, fd] {
                Serve(fd);
                OPENSSL_thread_stop();
                Untrack(id);
            }).detach();
        } catch (const std::system_error &) {
            ::close(fd);
            Untrack(id);
        }
    }
    std::unique_lock lock(mutex_);
    // Shut down and not closed: this ends reads and writes that the threads are blocked in, while
    // they still use the descriptors.
    for (const auto &[id, fd] : connections_)
        ::shutdown(fd, SHUT_RDWR);
    // After false some threads still use this object, so it must not be destroyed yet.
    return threadEnded_.wait_for(lock, 3s, [this] { return threads_ == 0; });
}
