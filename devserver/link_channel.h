#pragma once

#include "net_socket.h"
#include "relay/link/link_cipher.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// A keyed link: the socket and its one RC4 state. Each send encrypts and each receive
// decrypts on that state, in the order the caller does them; the peer does the same,
// which keeps both in step because the protocol alternates.
class LinkChannel {
public:
    LinkChannel(NetSocket socket, std::unique_ptr<LinkCipher> cipher)
        : socket_(std::move(socket)), cipher_(std::move(cipher)) {}

    NetSocket &socket() { return socket_; }

    bool Send(std::string_view text); // one send call for the whole text
    // Encrypts in place, then sends.
    bool SendInPlace(std::uint8_t *data, std::size_t length);
    // Encrypts in place, then sends while watching `control`: whenever it has something to
    // read (or a line waits in its buffer), `stop` is asked, and a true ends the send with
    // Stopped; the rest is dropped and the link is to be closed.
    enum class SendStatus { Sent, Lost, Stopped };
    SendStatus SendInPlaceUnless(std::uint8_t *data, std::size_t length, const LinkChannel &control,
                                 const std::function<bool()> &stop);

    // Like NetSocket::ReadSome, decrypting what arrived.
    ssize_t Receive(std::uint8_t *data, std::size_t max, std::chrono::milliseconds limit);

    // One line up to "\n" (a "\r" before it is dropped). Nothing on time-out, close, or
    // a line longer than `maxLength` (the link is then unusable: the caller ends it).
    enum class LineStatus { Ok, TimedOut, Closed, TooLong };
    LineStatus ReadLine(std::string &line, std::chrono::milliseconds limit, std::size_t maxLength = 4096);
    bool HasBufferedLine() const { return pending_.find('\n') != std::string::npos; }

private:
    NetSocket socket_;
    std::unique_ptr<LinkCipher> cipher_;
    std::string pending_; // decrypted bytes after the last line handed out
};
