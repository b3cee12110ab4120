#pragma once

// The server side of the relay's link, small enough to script in a test: a loopback
// listener that hands each connection to a handler thread, the key exchange as the
// storage server speaks it, and an in-process relay to point at it.

#include "relay/common/relay_config.h"
#include "relay/link/link_cipher.h"
#include "relay/sessions/listener.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace relaytest {

using namespace std::chrono_literals;

// Accepts connections on 127.0.0.1 and runs `handler` for each on its own thread. The
// destructor closes everything and waits for the handlers.
class LoopbackServer {
public:
    explicit LoopbackServer(std::function<void(int fd)> handler);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;
    int port() const { return port_; }
    int connections() const { return connections_; }
    // Closes the listener; connections already accepted go on.
    void StopAccepting();

private:
    void AcceptLoop();

    std::function<void(int)> handler_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::thread acceptThread_;
    std::mutex mutex_;
    std::vector<int> fds_;
    std::vector<std::thread> handlers_;
};

// Blocking reads with a limit; nothing on time-out or close.
std::optional<std::string> ReadBytes(int fd, std::size_t count, std::chrono::milliseconds limit = 10s);
std::optional<std::string> ReadLine(int fd, std::chrono::milliseconds limit = 10s);
bool SendBytes(int fd, const std::string &bytes);
// Sends each byte with a send of its own.
bool SendByteWise(int fd, const std::string &bytes);

// RSA-OAEP (SHA-1) encryption under the relay's public key text.
std::string EncryptForRelay(const std::string &publicKeyText, const std::string &plain);

// The server's steps of the key exchange: per part the ciphertext length, the
// ciphertext and the plaintext length, each length as two bytes, high first.
std::string KeyAnswer(const std::string &publicKeyText, const std::string &part1, const std::string &part2);
std::string LengthField(std::size_t length);

// What the relay sent before the key answer.
struct LinkOpening {
    std::string kind;      // "4.4", "STREAM" or "DC USER name" (the block less its zero padding)
    std::string block;     // the 128-byte block as sent
    std::string portBlock; // data links: the 10-byte port block less its padding
    std::string keyLengthField;
    std::string keyText;
};

// Reads the opening blocks and the public key text of a link.
std::optional<LinkOpening> ReadLinkOpening(int fd);

// A keyed link, as the server holds it: one RC4 state for both directions.
class ServerLink {
public:
    ServerLink(int fd, const std::string &key) : fd_(fd), cipher_(AsBytes(key)) {}
    bool Send(std::string plain);
    // Reads one chunk (what arrives within the limit) and decrypts it; empty on close.
    std::string Receive(std::chrono::milliseconds limit = 10s);
    // Receives until `text` is in what arrived.
    std::string ReceiveUntil(const std::string &text, std::chrono::milliseconds limit = 10s);
    int fd() const { return fd_; }
    // True once a receive found the link reset rather than closed in order.
    bool wasReset() const { return wasReset_; }

private:
    static std::vector<std::uint8_t> AsBytes(const std::string &key) { return {key.begin(), key.end()}; }
    int fd_;
    LinkCipher cipher_;
    bool wasReset_ = false;
};

// Greets with `greeting` (unless empty), then answers every chunk that arrives with
// `reply(chunk)` (nothing when it returns empty) until the relay closes the link.
void ServeCommands(ServerLink &link, const std::string &greeting,
                   const std::function<std::string(const std::string &chunk)> &reply);

// Reads the opening, answers the key exchange with a random 16 + 16 byte key and returns
// the keyed link (and the opening, when asked).
std::unique_ptr<ServerLink> AcceptLink(int fd, LinkOpening *opening = nullptr);

// A storage server as the relay sees it: plain account lookups answered with
// `lookupAnswer`, control and stream links handed to `control`, data links to `data`,
// each after the key exchange. Records what arrived.
class FakeStorageServer {
public:
    using LinkHandler = std::function<void(ServerLink &link, const LinkOpening &opening)>;
    FakeStorageServer(LinkHandler control, LinkHandler data = {}, std::string lookupAnswer = "");
    int port() const { return server_->port(); }
    std::string address() const { return "127.0.0.1:" + std::to_string(port()); }
    std::vector<std::string> LookupRequests() const;
    std::vector<LinkOpening> Openings() const;
    void StopAccepting() { server_->StopAccepting(); }

private:
    void Serve(int fd);

    LinkHandler control_;
    LinkHandler data_;
    std::string lookupAnswer_;
    mutable std::mutex mutex_;
    std::vector<std::string> lookups_;
    std::vector<LinkOpening> openings_;
    std::unique_ptr<LoopbackServer> server_; // last: its threads use the members above
};

// The relay, in this process, on a free loopback port, with the given server, timing and
// limits.
class InProcessRelay {
public:
    InProcessRelay(int serverPort, RelayTiming timing = {}, std::string serverHost = "127.0.0.1",
                   RelayLimits limits = {});
    ~InProcessRelay();
    int port() const { return port_; }

private:
    int port_;
    std::unique_ptr<Listener> listener_;
    std::thread thread_;
};

// Waits shortened for tests that drive the loops quickly.
RelayTiming FastTiming();

} // namespace relaytest
