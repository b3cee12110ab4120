#include "net_socket.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

NetSocket &NetSocket::operator=(NetSocket &&other) noexcept {
    if (this != &other) {
        // The descriptor held so far would leak if it were overwritten unclosed.
        Close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

bool NetSocket::SendAll(const void *data, std::size_t length) {
    const char *p = static_cast<const char *>(data);
    while (length > 0) {
        const ssize_t sent = ::send(fd_, p, length, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // send may take only part of the data, so the loop goes on with the rest.
        p += sent;
        length -= static_cast<std::size_t>(sent);
    }
    return true;
}

NetSocket::SendStatus NetSocket::SendWatching(const void *data, std::size_t length, std::size_t &sent,
                                              const NetSocket &watched, std::chrono::milliseconds limit) {
    const char *p = static_cast<const char *>(data);
    while (sent < length) {
        pollfd fds[2] = {{fd_, POLLOUT, 0}, {watched.fd_, POLLIN, 0}};
        const int ready = ::poll(fds, 2, static_cast<int>(std::max<long long>(0, limit.count())));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return SendStatus::Lost;
        if (fds[1].revents != 0)
            return SendStatus::WatchedReadable;
        if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 && (fds[0].revents & POLLOUT) == 0)
            return SendStatus::Lost;
        const ssize_t done = ::send(fd_, p + sent, length - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (done < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            return SendStatus::Lost;
        }
        sent += static_cast<std::size_t>(done);
    }
    return SendStatus::Sent;
}

bool NetSocket::WaitReadable(std::chrono::milliseconds limit) const {
    pollfd pfd{fd_, POLLIN, 0};
    for (;;) {
        // poll waits forever on a negative time, so a limit of -5 becomes 0.
        const int ready = ::poll(&pfd, 1, static_cast<int>(std::max<long long>(0, limit.count())));
        if (ready < 0 && errno == EINTR)
            continue;
        return ready > 0;
    }
}

ssize_t NetSocket::ReadSome(void *data, std::size_t max, std::chrono::milliseconds limit) {
    if (!WaitReadable(limit))
        return kTimedOut;
    for (;;) {
        const ssize_t got = ::recv(fd_, data, max, 0);
        if (got < 0 && errno == EINTR)
            continue;
        return got < 0 ? -1 : got;
    }
}

bool NetSocket::ReadExact(void *data, std::size_t length, Clock::time_point deadline) {
    char *p = static_cast<char *>(data);
    while (length > 0) {
        // The cast drops fractions, so 0.9 ms left counts as timed out.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        const ssize_t got = ReadSome(p, length, left);
        if (got <= 0)
            return false;
        p += got;
        length -= static_cast<std::size_t>(got);
    }
    return true;
}

void NetSocket::ShutdownWrite() {
    if (fd_ >= 0)
        ::shutdown(fd_, SHUT_WR);
}

void NetSocket::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}
