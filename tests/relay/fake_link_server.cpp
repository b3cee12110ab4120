/*
 * Plays the storage server's end of a relay link over loopback sockets. An accept thread gives
 * each connection a handler thread, which peeks at the first bytes and then either answers a plain
 * lookup line or reads the link opening, sends the encrypted key parts and passes a keyed link to
 * the test's script. Traffic is enciphered only after the key answer, and from then on both ends
 * must process the same bytes in the same order. Recorded requests are shared with the test thread
 * under a mutex. Handlers only shut sockets down; closing them is left to the listener's
 * destructor.
 */
#include "fake_link_server.h"

#include "relay/link/hex_text.h"
#include "test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace relaytest {

LoopbackServer::LoopbackServer(std::function<void(int fd)> handler) : handler_(std::move(handler)) {
    listenFd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port stays 0 from the zeroed address, so the system picks a free one and getsockname
    // reads it back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listenFd_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(listenFd_, 16) != 0 ||
        getsockname(listenFd_, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        throw std::runtime_error("fake server cannot listen");
    port_ = ntohs(address.sin_port);
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

void LoopbackServer::StopAccepting() {
    // The flag is set before the shutdown so that the accept loop takes its failing accept as the
    // end. The exchange also makes a later call, such as the destructor's, do nothing.
    if (stopping_.exchange(true))
        return;
    // The shutdown wakes a blocked accept. The descriptor is closed only after the join, so its
    // number cannot be reused while the loop still holds it.
    shutdown(listenFd_, SHUT_RDWR);
    acceptThread_.join();
    close(listenFd_);
}

LoopbackServer::~LoopbackServer() {
    StopAccepting();
    std::vector<std::thread> handlers;
    {
        std::lock_guard lock(mutex_);
        // Shutting down wakes handlers blocked on their sockets; a handler that waits on anything
        // else must end by itself or the join below hangs. The descriptors are closed after the
        // joins for the same reason as the listener's.
        for (int fd : fds_)
            shutdown(fd, SHUT_RDWR);
        handlers.swap(handlers_);
    }
    for (auto &handler : handlers)
        handler.join();
    for (int fd : fds_)
        close(fd);
}

void LoopbackServer::AcceptLoop() {
    while (!stopping_) {
        const int fd = accept(listenFd_, nullptr, nullptr);
        if (fd < 0) {
            if (stopping_)
                return;
            continue;
        }
        // Counted before the handler starts, so a handler already finds its own connection in the
        // count.
        ++connections_;
        std::lock_guard lock(mutex_);
        fds_.push_back(fd);
        handlers_.emplace_back([this, fd] { handler_(fd); });
    }
}

static bool WaitIn(int fd, std::chrono::milliseconds limit) {
    pollfd entry{fd, POLLIN, 0};
    // Hang-up and socket errors count as ready too, and the recv that follows reports them.
    // Time-out and a failed poll both give false.
    return poll(&entry, 1, static_cast<int>(limit.count())) > 0;
}

std::optional<std::string> ReadBytes(int fd, std::size_t count, std::chrono::milliseconds limit) {
    std::string bytes;
    // One deadline covers the whole count, so a slow sender cannot stretch it. A count of 0
    // returns an empty string without touching the socket.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (bytes.size() < count) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !WaitIn(fd, left))
            return std::nullopt;
        char buffer[4096];
        // Asks for no more than is missing, so the next field stays in the socket: for 5000 bytes,
        // at most 4096 and then the rest.
        const ssize_t got = recv(fd, buffer, std::min(sizeof buffer, count - bytes.size()), 0);
        if (got <= 0)
            return std::nullopt;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

std::optional<std::string> ReadLine(int fd, std::chrono::milliseconds limit) {
    std::string line;
    while (line.empty() || line.back() != '\n') {
        // Reading single bytes leaves whatever follows the newline unread. The limit starts anew
        // for each byte, and the newline is kept in the result.
        const auto byte = ReadBytes(fd, 1, limit);
        if (!byte)
            return std::nullopt;
        line += *byte;
    }
    return line;
}

bool SendBytes(int fd, const std::string &bytes) {
    // MSG_NOSIGNAL turns a closed peer into a false result instead of a SIGPIPE that would end the
    // test process. A short send counts as failure.
    return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

bool SendByteWise(int fd, const std::string &bytes) {
    for (char c : bytes)
        if (send(fd, &c, 1, MSG_NOSIGNAL) != 1)
            return false;
    return true;
}

std::string EncryptForRelay(const std::string &publicKeyText, const std::string &plain) {
    const auto der = FromHexText(publicKeyText);
    if (!der)
        throw std::runtime_error("public key text is not hexadecimal");
    // d2i_PUBKEY moves the pointer it is given, hence the separate cursor.
    const unsigned char *cursor = der->data();
    EVP_PKEY *key = d2i_PUBKEY(nullptr, &cursor, static_cast<long>(der->size()));
    if (key == nullptr)
        throw std::runtime_error("public key text is not a key");
    EVP_PKEY_CTX *context = EVP_PKEY_CTX_new(key, nullptr);
    std::size_t length = 0;
    std::string cipher;
    // The first encrypt call, without an output buffer, only asks for the size; the second writes
    // and sets the true length. Any failing step leaves the text empty, which is checked once both
    // OpenSSL objects are freed.
    if (EVP_PKEY_encrypt_init(context) == 1 &&
        EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_OAEP_PADDING) == 1 &&
        EVP_PKEY_CTX_set_rsa_oaep_md(context, EVP_sha1()) == 1 &&
        EVP_PKEY_CTX_set_rsa_mgf1_md(context, EVP_sha1()) == 1 &&
        EVP_PKEY_encrypt(context, nullptr, &length, reinterpret_cast<const unsigned char *>(plain.data()),
                         plain.size()) == 1) {
        cipher.resize(length);
        if (EVP_PKEY_encrypt(context, reinterpret_cast<unsigned char *>(cipher.data()), &length,
                             reinterpret_cast<const unsigned char *>(plain.data()), plain.size()) == 1)
            cipher.resize(length);
        else
            cipher.clear();
    }
    EVP_PKEY_CTX_free(context);
    EVP_PKEY_free(key);
    if (cipher.empty())
        throw std::runtime_error("OAEP encryption failed");
    return cipher;
}

std::string LengthField(std::size_t length) {
    // 256 becomes 01 00 and 16 becomes 00 10. Lengths above 65535 do not fit and lose their upper
    // bits.
    return std::string{static_cast<char>(length >> 8 & 0xFF), static_cast<char>(length & 0xFF)};
}

std::string KeyAnswer(const std::string &publicKeyText, const std::string &part1, const std::string &part2) {
    std::string answer;
    // With a 2048-bit key and 16-byte parts, each part takes 2 + 256 + 2 = 260 bytes, 520 in all.
    for (const std::string *part : {&part1, &part2}) {
        const std::string cipher = EncryptForRelay(publicKeyText, *part);
        answer += LengthField(cipher.size()) + cipher + LengthField(part->size());
    }
    return answer;
}

static std::string Unpadded(const std::string &block) {
    // A block without a zero byte is kept whole, since find then returns npos.
    return block.substr(0, block.find('\0'));
}

std::optional<LinkOpening> ReadLinkOpening(int fd) {
    LinkOpening opening;
    const auto block = ReadBytes(fd, 128);
    if (!block)
        return std::nullopt;
    opening.block = *block;
    opening.kind = Unpadded(*block);
    // Only data links send a port block. Reading it for another kind, or missing it here, would
    // shift the length and key text that follow.
    if (opening.kind.rfind("DC USER", 0) == 0) {
        const auto portBlock = ReadBytes(fd, 10);
        if (!portBlock)
            return std::nullopt;
        opening.portBlock = Unpadded(*portBlock);
    }
    const auto lengthField = ReadBytes(fd, 2);
    if (!lengthField)
        return std::nullopt;
    opening.keyLengthField = *lengthField;
    // The casts keep bytes from 0x80 up from turning negative. For example, 02 4C gives 512 + 76 =
    // 588.
    const std::size_t length =
        static_cast<unsigned char>((*lengthField)[0]) << 8 | static_cast<unsigned char>((*lengthField)[1]);
    const auto text = ReadBytes(fd, length);
    if (!text)
        return std::nullopt;
    opening.keyText = *text;
    return opening;
}

bool ServerLink::Send(std::string plain) {
    // Enciphers the by-value copy, so the caller's text stays readable. The cipher state moves on
    // even when the send then fails.
    cipher_.ApplyInPlace({reinterpret_cast<std::uint8_t *>(plain.data()), plain.size()});
    return SendBytes(fd_, plain);
}

std::string ServerLink::Receive(std::chrono::milliseconds limit) {
    if (!WaitIn(fd_, limit))
        return {};
    std::string chunk(4096, '\0');
    const ssize_t got = recv(fd_, chunk.data(), chunk.size(), 0);
    // Time-out, orderly close and reset all return an empty string; this flag is what tells a
    // reset apart.
    if (got < 0 && errno == ECONNRESET)
        wasReset_ = true;
    // Cut to the received size before deciphering: running the cipher over the unused rest of the
    // buffer would put it out of step with the relay.
    chunk.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    cipher_.ApplyInPlace({reinterpret_cast<std::uint8_t *>(chunk.data()), chunk.size()});
    return chunk;
}

std::string ServerLink::ReceiveUntil(const std::string &text, std::chrono::milliseconds limit) {
    std::string all;
    const auto end = std::chrono::steady_clock::now() + limit;
    // Searches the joined text, so a match split across two chunks is found. On time-out or close
    // the partial text is returned, so callers must check it; it may also run past the match.
    while (all.find(text) == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        const std::string chunk = Receive(left);
        if (chunk.empty())
            break;
        all += chunk;
    }
    return all;
}

void ServeCommands(ServerLink &link, const std::string &greeting,
                   const std::function<std::string(const std::string &chunk)> &reply) {
    if (!greeting.empty())
        link.Send(greeting);
    for (;;) {
        // A chunk is whatever one receive delivered, so it may hold part of a command or several.
        // Thirty seconds of silence end the loop just as a close does.
        const std::string chunk = link.Receive(30s);
        if (chunk.empty())
            return;
        const std::string answer = reply(chunk);
        if (!answer.empty() && !link.Send(answer))
            return;
    }
}

std::unique_ptr<ServerLink> AcceptLink(int fd, LinkOpening *opening) {
    const auto read = ReadLinkOpening(fd);
    if (!read)
        return nullptr;
    std::string part1(16, '\0'), part2(16, '\0');
    RAND_bytes(reinterpret_cast<unsigned char *>(part1.data()), 16);
    RAND_bytes(reinterpret_cast<unsigned char *>(part2.data()), 16);
    // The two parts joined form the 32-byte link key. Single-byte sends make the relay cope with a
    // key answer that arrives in pieces.
    if (!SendByteWise(fd, KeyAnswer(read->keyText, part1, part2)))
        return nullptr;
    if (opening)
        *opening = *read;
    return std::make_unique<ServerLink>(fd, part1 + part2);
}

FakeStorageServer::FakeStorageServer(LinkHandler control, LinkHandler data, std::string lookupAnswer)
    : control_(std::move(control)), data_(std::move(data)), lookupAnswer_(std::move(lookupAnswer)),
      server_(std::make_unique<LoopbackServer>([this](int fd) { Serve(fd); })) {}

std::vector<std::string> FakeStorageServer::LookupRequests() const {
    std::lock_guard lock(mutex_);
    return lookups_;
}

std::vector<LinkOpening> FakeStorageServer::Openings() const {
    std::lock_guard lock(mutex_);
    return openings_;
}

void FakeStorageServer::Serve(int fd) {
    if (!WaitIn(fd, 10s))
        return;
    char head[6];
    // Peeking leaves the six bytes in the socket, so ReadLine or ReadLinkOpening still starts at
    // the first one. A peer that closes earlier is dropped unrecorded.
    if (recv(fd, head, sizeof head, MSG_PEEK | MSG_WAITALL) != sizeof head)
        return;
    if (std::string(head, sizeof head) == "USRNM ") {
        const auto line = ReadLine(fd);
        {
            std::lock_guard lock(mutex_);
            // Recorded before the answer goes out, so a test that has seen the answer also finds
            // the request. A line that never completes is recorded as empty.
            lookups_.push_back(line.value_or(""));
        }
        SendBytes(fd, lookupAnswer_);
        shutdown(fd, SHUT_RDWR);
        return;
    }
    LinkOpening opening;
    auto link = AcceptLink(fd, &opening);
    if (!link)
        return;
    {
        std::lock_guard lock(mutex_);
        // Only links whose key answer was sent are recorded, and before their handler runs.
        openings_.push_back(opening);
    }
    // A link whose handler is empty, as the data handler is by default, is shut down right after
    // the key exchange.
    const LinkHandler &handler = opening.kind.rfind("DC USER", 0) == 0 ? data_ : control_;
    if (handler)
        handler(*link, opening);
    shutdown(fd, SHUT_RDWR);
}

InProcessRelay::InProcessRelay(int serverPort, RelayTiming timing, std::string serverHost,
                               RelayLimits limits) {
    RelayConfig config;
    config.serverHost = std::move(serverHost);
    config.serverPort = serverPort;
    config.timing = timing;
    config.limits = limits;
    for (int attempt = 0; attempt < 20; ++attempt) {
        // A port found free may be taken before Open binds it, so up to 20 are tried. A failed
        // listener is reset, which leaves null after the last attempt as the sign of failure.
        config.listenPort = testsupport::FreeLoopbackPort();
        listener_ = std::make_unique<Listener>(config);
        if (listener_->Open())
            break;
        listener_.reset();
    }
    if (!listener_)
        throw std::runtime_error("in-process relay cannot listen");
    port_ = config.listenPort;
    thread_ = std::thread([this] { listener_->AcceptLoop(); });
}

InProcessRelay::~InProcessRelay() {
    // Stop has to come first, as the join waits for AcceptLoop to return.
    listener_->Stop();
    thread_.join();
}

RelayTiming FastTiming() {
    // Waits not assigned here keep their RelayTiming defaults.
    RelayTiming timing;
    timing.pollWaitMs = 1;
    timing.greetingWaitMs = 300;
    timing.loginWaitMs = 1000;
    timing.serverGreetingWaitMs = 1000;
    timing.setUpByteWaitMs = 500;
    timing.lookupAnswerWaitMs = 1000;
    timing.dataClientWaitMs = 1000;
    return timing;
}

} // namespace relaytest
