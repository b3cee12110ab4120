#pragma once

// The relay's side of the encrypted link, for tests of the reference server: an RSA key
// pair (2048 bits, e = 17), the opening blocks, the key exchange and the one RC4 state,
// plus a small FTP control client and the plain account lookup on top of it.

#include "relay/link/link_cipher.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace devtest {

using namespace std::chrono_literals;

// One key pair per test process: generating it is the slow part.
class RelayKeyPair {
public:
    static const RelayKeyPair &Shared();
    const std::string &publicKeyText() const { return publicKeyText_; }
    std::optional<std::vector<std::uint8_t>> Decrypt(const std::vector<std::uint8_t> &cipherText) const;
    ~RelayKeyPair();

private:
    RelayKeyPair();
    void *key_ = nullptr; // EVP_PKEY
    std::string publicKeyText_;
};

class LinkClient {
public:
    // Connects, sends the opening block (and the port block of a data link), runs the key
    // exchange; nothing when any step fails. `source` is the loopback address to connect
    // from (any address of 127/8; empty: the system's choice).
    static std::unique_ptr<LinkClient> Open(int serverPort, const std::string &opening,
                                            std::optional<int> passivePort = std::nullopt,
                                            const std::string &source = {});
    // Connects and sends raw bytes without any set-up (for bad-input tests).
    static std::unique_ptr<LinkClient> Raw(int serverPort, const std::string &source = {});
    // On a raw connection: what Open() sends after connecting, and the key exchange.
    bool Begin(const std::string &opening, std::optional<int> passivePort = std::nullopt);
    ~LinkClient();

    int fd() const { return fd_; }
    std::size_t keyLength() const { return keyLength_; }
    bool SendPlain(const std::string &bytes);
    bool Send(const std::string &text); // encrypted
    // Decrypted bytes that arrive within the limit; empty on time-out or close.
    std::string ReadSome(std::chrono::milliseconds limit);
    std::optional<std::string> ReadLine(std::chrono::milliseconds limit); // without CR LF
    std::string ReadToEnd(std::chrono::milliseconds limit);               // until the server closes
    bool WaitClosed(std::chrono::milliseconds limit);
    void ShutdownWrite();
    void Close();

private:
    explicit LinkClient(int fd) : fd_(fd) {}
    bool KeyExchange();

    int fd_ = -1;
    std::unique_ptr<LinkCipher> cipher_;
    std::size_t keyLength_ = 0;
    std::string pending_;
};

struct FtpReply {
    int code = 0;
    std::string text; // the last line, code included
    bool Is(int expected) const { return code == expected; }
};

// A signed-in (or not yet) FTP control link, as the relay would carry it.
class FtpControl {
public:
    explicit FtpControl(int serverPort, const std::string &source = {});
    bool ok() const { return link_ != nullptr && greeting_.code == 220; }
    const FtpReply &greeting() const { return greeting_; }
    LinkClient &link() { return *link_; }

    FtpReply Command(const std::string &line, std::chrono::milliseconds limit = 10s);
    FtpReply ReadReply(std::chrono::milliseconds limit = 10s);
    FtpReply SignIn(const std::string &user, const std::string &password);
    // PASV and the virtual port of its reply; 0 when refused.
    int Passive();

    // Whole transfers: PASV, data link, command, data, final reply.
    std::optional<std::string> Download(const std::string &command, bool linkFirst = true);
    FtpReply Upload(const std::string &command, const std::string &bytes, bool linkFirst = true);

private:
    int port_;
    std::string user_;
    std::unique_ptr<LinkClient> link_;
    FtpReply greeting_;
};

// The plain account lookup: the whole answer of the server to "USRNM name\r\n".
std::string Lookup(int serverPort, const std::string &name);

} // namespace devtest
