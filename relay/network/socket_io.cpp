#include "relay/network/socket_io.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <system_error>
#include <thread>

bool WaitReadable(int fd, int milliseconds) {
    pollfd entry{fd, POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        int wait = milliseconds;
        if (milliseconds >= 0) {
            // Rounded up: a short wait must not turn into no wait at all.
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            wait = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
        const int ready = poll(&entry, 1, wait);
        if (ready > 0)
            return true;
        if (ready == 0)
            return false;
        if (errno != EINTR)
            return false;
    }
}

int WaitEitherReadable(int first, int second, int milliseconds) {
    pollfd entries[2] = {{first, POLLIN, 0}, {second, POLLIN, 0}};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const int ready = poll(entries, 2, left.count() > 0 ? static_cast<int>(left.count()) : 0);
        if (ready > 0)
            return (entries[0].revents != 0 ? 1 : 0) | (entries[1].revents != 0 ? 2 : 0);
        if (ready == 0 || errno != EINTR)
            return 0;
    }
}

int BytesWaiting(int fd) {
    int count = 0;
    if (ioctl(fd, FIONREAD, &count) != 0)
        return -1;
    return count;
}

long ReadSome(int fd, void *buffer, std::size_t capacity) {
    for (;;) {
        const ssize_t got = recv(fd, buffer, capacity, 0);
        if (got >= 0)
            return got;
        if (errno != EINTR)
            return -1;
    }
}

long ReadWaiting(int fd, void *buffer, std::size_t capacity) {
    for (;;) {
        const ssize_t got = recv(fd, buffer, capacity, MSG_DONTWAIT);
        if (got >= 0)
            return got;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return kNothingWaiting;
        if (errno != EINTR)
            return -1;
    }
}

void SetReadThreshold(int fd, int bytes) {
    setsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &bytes, sizeof bytes);
}

bool SendAll(int fd, const void *data, std::size_t length) {
    const auto *bytes = static_cast<const char *>(data);
    while (length > 0) {
        const ssize_t sent = send(fd, bytes, length, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += sent;
        length -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool SendAll(int fd, const std::string &text) {
    return SendAll(fd, text.data(), text.size());
}

bool ReadExactly(int fd, void *buffer, std::size_t length, int milliseconds) {
    auto *bytes = static_cast<char *>(buffer);
    while (length > 0) {
        if (milliseconds >= 0 && !WaitReadable(fd, milliseconds))
            return false;
        const long got = ReadSome(fd, bytes, length);
        if (got <= 0)
            return false;
        bytes += got;
        length -= static_cast<std::size_t>(got);
    }
    return true;
}

void SwitchLingerOff(int fd) {
    linger off{0, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &off, sizeof off);
}

void SendWithoutDelay(int fd) {
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

void EnableKeepAlive(int fd) {
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
}

void ShutdownSending(int fd) {
    if (fd >= 0)
        shutdown(fd, SHUT_WR);
}

void ShutdownAndClose(int fd) {
    if (fd < 0)
        return;
    shutdown(fd, SHUT_RDWR);
    close(fd);
}

void CloseSocket(int fd) {
    if (fd >= 0)
        close(fd);
}

void CloseWithReset(int fd) {
    if (fd < 0)
        return;
    ResetWhenClosed(fd);
    close(fd);
}

void ResetWhenClosed(int fd) {
    if (fd < 0)
        return;
    linger reset{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
}

namespace {

std::optional<in_addr> SystemNameLookup(const std::string &host) {
    in_addr address{};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return std::nullopt;
    address = reinterpret_cast<sockaddr_in *>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return address;
}

std::atomic<NameLookup> installedLookup{SystemNameLookup};

} // namespace

void SetNameLookup(NameLookup lookup) {
    installedLookup = lookup ? lookup : SystemNameLookup;
}

std::optional<in_addr> ResolveIPv4(const std::string &host, int milliseconds) {
    in_addr address{};
    if (inet_pton(AF_INET, host.c_str(), &address) == 1)
        return address;
    const NameLookup lookup = installedLookup.load();
    if (milliseconds < 0)
        return lookup(host);
    // The system resolver has no time limit of its own: it answers on a thread of its own,
    // which is left to finish alone when the time is up.
    auto answer = std::make_shared<std::promise<std::optional<in_addr>>>();
    std::future<std::optional<in_addr>> answered = answer->get_future();
    try {
        std::thread([lookup, host, answer] { answer->set_value(lookup(host)); }).detach();
    } catch (const std::system_error &) {
        return std::nullopt;
    }
    if (answered.wait_for(std::chrono::milliseconds(milliseconds)) != std::future_status::ready)
        return std::nullopt;
    return answered.get();
}

namespace {

// Waits for a connect under way: true once it succeeded.
bool ConnectFinished(int fd, int milliseconds) {
    pollfd entry{fd, POLLOUT, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        int wait = -1;
        if (milliseconds >= 0) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            wait = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
        const int ready = poll(&entry, 1, wait);
        if (ready == 0)
            return false;
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        int error = 0;
        socklen_t length = sizeof error;
        return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
}

} // namespace

int ConnectIPv4(in_addr address, std::uint16_t port, int milliseconds) {
    // Non-blocking while it connects, so that an unanswered attempt ends in time.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    SwitchLingerOff(fd);
    // The link set-up sends its length fields a byte at a time.
    SendWithoutDelay(fd);
    // Each attempt builds its own address record: threads connect at the same time.
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr = address;
    target.sin_port = htons(port);
    const bool connected = connect(fd, reinterpret_cast<const sockaddr *>(&target), sizeof target) == 0 ||
                           (errno == EINPROGRESS && ConnectFinished(fd, milliseconds));
    const int flags = fcntl(fd, F_GETFL);
    if (!connected || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

sockaddr_in LoopbackAddress(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}
