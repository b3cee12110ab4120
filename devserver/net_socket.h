#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>
#include <sys/types.h>

// An owned TCP socket with the blocking helpers the server needs. Every read waits with
// poll() and a limit, so a silent peer never holds a thread forever. Sends never raise
// SIGPIPE.
class NetSocket {
public:
    using Clock = std::chrono::steady_clock;

    NetSocket() = default;
    explicit NetSocket(int fd) : fd_(fd) {}
    ~NetSocket() { Close(); }
    NetSocket(NetSocket &&other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    NetSocket &operator=(NetSocket &&other) noexcept;
    NetSocket(const NetSocket &) = delete;
    NetSocket &operator=(const NetSocket &) = delete;

    int fd() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

    bool SendAll(const void *data, std::size_t length);
    bool SendAll(std::string_view text) { return SendAll(text.data(), text.size()); }

    // Sends from `sent` on while the peer takes bytes, and returns as soon as `watched` has
    // something to read, so that a reader that stopped (a client that sent ABOR and no longer
    // reads the data) never holds the sender. `sent` says how far it came; the caller looks at
    // `watched` and calls again to go on. A peer that takes nothing for `limit` is lost.
    enum class SendStatus { Sent, Lost, WatchedReadable };
    SendStatus SendWatching(const void *data, std::size_t length, std::size_t &sent, const NetSocket &watched,
                            std::chrono::milliseconds limit);

    // Reads exactly `length` bytes before the deadline; false on time-out, close or error.
    bool ReadExact(void *data, std::size_t length, Clock::time_point deadline);

    // Reads what is there (up to `max`) within the limit: the count, 0 when the peer
    // closed, -1 on error, -2 on time-out.
    static constexpr ssize_t kTimedOut = -2;
    ssize_t ReadSome(void *data, std::size_t max, std::chrono::milliseconds limit);

    // True when bytes (or the end of the stream) are waiting within the limit.
    bool WaitReadable(std::chrono::milliseconds limit) const;

    void ShutdownWrite();
    void Close();

private:
    int fd_ = -1;
};
