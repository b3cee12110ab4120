#include "dev_server.h"

#include "connection_dispatch.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/crypto.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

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
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const std::string numeric = host == "localhost" ? "127.0.0.1" : host;
    if (::inet_pton(AF_INET, numeric.c_str(), &address.sin_addr) != 1) {
        error = "not an IPv4 address: " + host;
        return false;
    }
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    if (listenFd_ < 0 || ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::bind(listenFd_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, 64) != 0) {
        error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + std::strerror(errno);
        return false;
    }
    socklen_t length = sizeof address;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr *>(&address), &length);
    port_ = ntohs(address.sin_port);
    return true;
}

void DevServer::Stop() {
    const char byte = 1;
    if (wakePipe_[1] >= 0) [[maybe_unused]]
        auto ignored = ::write(wakePipe_[1], &byte, 1);
}

void DevServer::Untrack(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    connections_.erase(id);
    --threads_;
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
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE)
                std::this_thread::sleep_for(100ms); // let connections end instead of spinning
            continue;
        }
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        std::uint64_t id;
        {
            std::lock_guard lock(mutex_);
            if (threads_ >= kMaxConnections) {
                ::close(fd); // one thread per connection: a flood must not exhaust them
                continue;
            }
            id = nextConnection_++;
            connections_[id] = fd;
            ++threads_;
        }
        try {
            std::thread([this, id, fd] {
                ServeConnection(NetSocket(fd), context_);
                OPENSSL_thread_stop(); // the thread's random generator state, before the stop can end the
                                       // process
                Untrack(id);
            }).detach();
        } catch (const std::system_error &) {
            ::close(fd);
            Untrack(id);
        }
    }

    context_.passive.DropAll();
    std::unique_lock lock(mutex_);
    for (const auto &[id, fd] : connections_)
        ::shutdown(fd, SHUT_RDWR);
    return threadEnded_.wait_for(lock, 3s, [this] { return threads_ == 0; });
}
