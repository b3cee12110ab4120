/*
 * Accepts TCP connections on one IPv4 port and gives each its own detached thread. Run() polls the
 * listening socket together with a pipe, and a byte that Stop() writes to that pipe ends the loop.
 * A connection must pass a limit per address and then a limit in total before its thread starts.
 * The mutex guards the map of open sockets and the thread count, which the end of Run() uses to
 * unblock the threads and wait for them. Listen() has to succeed before Run() can accept anything.
 */
#include "dev_server.h"

#include "connection_dispatch.h"
#include "tcp_listener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/crypto.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

std::string AddressText(const sockaddr_in &peer) {
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(peer.sin_port));
}

} // namespace

using namespace std::chrono_literals;

DevServer::DevServer(ServerContext &context) : context_(context) {
    if (::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        wakePipe_[0] = wakePipe_[1] = -1;
}

DevServer::~DevServer() {
    if (listenFd_ >= 0)
        ::close(listenFd_);
    for (int fd : wakePipe_)
        if (fd >= 0)
            ::close(fd);
}

bool DevServer::Listen(const std::string &host, int port, std::string &error) {
    listenFd_ = ListenOnIPv4(host, port, kBacklog, port_, error);
    return listenFd_ >= 0;
}

// One byte is enough: Run() never reads the pipe, so it stays readable and a Stop() that comes
// before Run() still ends the loop.
void DevServer::Stop() {
    const char byte = 1;
    if (wakePipe_[1] >= 0) [[maybe_unused]]
        auto ignored = ::write(wakePipe_[1], &byte, 1);
}

void DevServer::Untrack(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    connections_.erase(id);
    --threads_;
    // Notifying under the mutex keeps Run() from seeing zero and returning while the condition
    // variable is still in use here.
    threadEnded_.notify_all();
}

bool DevServer::Run() {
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
        sockaddr_in peer{};
        socklen_t peerLength = sizeof peer;
        const int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr *>(&peer), &peerLength, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE)
                std::this_thread::sleep_for(100ms); // let connections end instead of spinning
            continue;
        }
        // One address's connections that have not signed in are bounded well below the
        // total, so that they cannot take every place.
        std::shared_ptr<PendingConnections::Ticket> ticket = pending_.Admit(ntohl(peer.sin_addr.s_addr));
        if (!ticket) {
            ::close(fd);
            pastAddressLimit_.Note(AddressText(peer));
            continue;
        }
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        std::uint64_t id;
        {
            std::lock_guard lock(mutex_);
            if (threads_ >= kMaxConnections) {
                ::close(fd); // one thread per connection: a flood must not exhaust them
                pastTotalLimit_.Note(AddressText(peer));
                continue;
            }
            id = nextConnection_++;
            // Entered and counted before the thread exists, so the thread's Untrack() always finds
            // its entry; a failed thread start undoes both through the same call.
            connections_[id] = fd;
            ++threads_;
        }
        try {
            std::thread([this, id, fd, ticket] {
                ServeConnection(NetSocket(fd), context_, *ticket);
                OPENSSL_thread_stop(); // the thread's random generator state, before the stop can end the
                                       // process
                ticket->Settle();
                Untrack(id);
            }).detach();
        } catch (const std::system_error &) {
            ::close(fd);
            Untrack(id);
        }
    }

    context_.passive.DropAll();
    std::unique_lock lock(mutex_);
    // Shutting down wakes threads blocked on their sockets but leaves the descriptors open. The
    // wait below releases the mutex, which Untrack() needs.
    for (const auto &[id, fd] : connections_)
        ::shutdown(fd, SHUT_RDWR);
    return threadEnded_.wait_for(lock, 3s, [this] { return threads_ == 0; });
}
