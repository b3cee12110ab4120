#include "link_channel.h"

#include <vector>

bool LinkChannel::Send(std::string_view text) {
    // The cipher overwrites its input, so the read-only text is copied first.
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    return SendInPlace(bytes.data(), bytes.size());
}

bool LinkChannel::SendInPlace(std::uint8_t *data, std::size_t length) {
    // The cipher state moves on even if the send then fails, so the same data cannot simply be
    // sent again.
    cipher_->Apply(data, data, length);
    return socket_.SendAll(data, length);
}

LinkChannel::SendStatus LinkChannel::SendInPlaceUnless(std::uint8_t *data, std::size_t length,
                                                       const LinkChannel &control,
                                                       const std::function<bool()> &stop) {
    using namespace std::chrono_literals;
    constexpr auto kSilenceLimit = 5min; // a reader that takes nothing for so long is gone
    cipher_->Apply(data, data, length);
    std::size_t sent = 0;
    for (;;) {
        if (control.HasBufferedLine() && stop())
            return SendStatus::Stopped;
        switch (socket_.SendWatching(data, length, sent, control.socket_, kSilenceLimit)) {
        case NetSocket::SendStatus::Sent:
            return SendStatus::Sent;
        case NetSocket::SendStatus::Lost:
            return SendStatus::Lost;
        case NetSocket::SendStatus::WatchedReadable:
            if (stop())
                return SendStatus::Stopped;
            break;
        }
    }
}

ssize_t LinkChannel::Receive(std::uint8_t *data, std::size_t max, std::chrono::milliseconds limit) {
    const ssize_t got = socket_.ReadSome(data, max, limit);
    if (got > 0)
        cipher_->Apply(data, data, static_cast<std::size_t>(got));
    return got;
}

LinkChannel::LineStatus LinkChannel::ReadLine(std::string &line, std::chrono::milliseconds limit,
                                              std::size_t maxLength) {
    // One deadline covers the whole line, so a peer that sends a byte at a time does not extend
    // it.
    const auto deadline = NetSocket::Clock::now() + limit;
    for (;;) {
        const auto end = pending_.find('\n');
        if (end != std::string::npos) {
            line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return line.size() > maxLength ? LineStatus::TooLong : LineStatus::Ok;
        }
        // Stops an endless line from growing the buffer; the bytes stay in pending_.
        if (pending_.size() > maxLength)
            return LineStatus::TooLong;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - NetSocket::Clock::now());
        if (left.count() <= 0)
            return LineStatus::TimedOut;
        std::uint8_t buffer[4096];
        const ssize_t got = Receive(buffer, sizeof buffer, left);
        if (got == NetSocket::kTimedOut)
            return LineStatus::TimedOut;
        if (got <= 0)
            return LineStatus::Closed;
        // One read may bring several lines; later calls take them from here before touching the
        // socket.
        pending_.append(reinterpret_cast<const char *>(buffer), static_cast<std::size_t>(got));
    }
}
