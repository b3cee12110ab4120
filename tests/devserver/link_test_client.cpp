#include "link_test_client.h"

#include "relay/link/hex_text.h"
#include "test_support.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace devtest {

namespace {

int ConnectLoopback(int port, const std::string &source) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && !source.empty()) {
        sockaddr_in from{};
        from.sin_family = AF_INET;
        if (::inet_pton(AF_INET, source.c_str(), &from.sin_addr) != 1 ||
            ::bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0) {
            ::close(fd);
            return -1;
        }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// Time-out (0) and poll error (-1) both give false. A link closed by the peer counts as readable,
// so the recv that follows is what reports the end.
bool WaitReadable(int fd, std::chrono::milliseconds limit) {
    pollfd pfd{fd, POLLIN, 0};
    return ::poll(&pfd, 1, static_cast<int>(limit.count())) > 0;
}

// The limit applies to each wait, not to the whole read, so a slow peer can stretch the total.
// After false the buffer may be partly filled.
bool ReadExact(int fd, std::uint8_t *data, std::size_t length, std::chrono::milliseconds limit) {
    while (length > 0) {
        if (!WaitReadable(fd, limit))
            return false;
        const ssize_t got = ::recv(fd, data, length, 0);
        if (got <= 0)
            return false;
        data += got;
        length -= static_cast<std::size_t>(got);
    }
    return true;
}

bool SendAll(int fd, const void *data, std::size_t length) {
    const char *p = static_cast<const char *>(data);
    while (length > 0) {
        // MSG_NOSIGNAL turns a write to a closed link into an error return; without it SIGPIPE
        // would end the test process. A short send just goes round the loop again.
        const ssize_t sent = ::send(fd, p, length, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        p += sent;
        length -= static_cast<std::size_t>(sent);
    }
    return true;
}

// Gives exactly `size` bytes: "4.4" in a block of 128 is followed by 125 zero bytes, and a text
// longer than the block is cut.
std::string Block(const std::string &text, std::size_t size) {
    std::string block(size, '\0');
    std::memcpy(block.data(), text.data(), std::min(text.size(), size));
    return block;
}

} // namespace

RelayKeyPair::RelayKeyPair() {
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr);
    BIGNUM *exponent = BN_new();
    BN_set_word(exponent, 17);
    EVP_PKEY *key = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx) != 1 || EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, 2048) != 1 ||
        EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx, exponent) != 1 || EVP_PKEY_generate(ctx, &key) != 1)
        throw std::runtime_error("RSA key generation failed");
    BN_free(exponent);
    EVP_PKEY_CTX_free(ctx);
    key_ = key;
    // Given a null pointer, i2d_PUBKEY allocates the buffer itself, hence OPENSSL_free once the
    // hex text has been taken from it.
    unsigned char *der = nullptr;
    const int length = i2d_PUBKEY(key, &der);
    publicKeyText_ = ToHexText(std::span<const std::uint8_t>(der, static_cast<std::size_t>(length)));
    OPENSSL_free(der);
}

RelayKeyPair::~RelayKeyPair() {
    EVP_PKEY_free(static_cast<EVP_PKEY *>(key_));
}

// The pair is made on the first call and lives until the process ends, so the key sent in an
// exchange and the key that decrypts the answer are the same one.
const RelayKeyPair &RelayKeyPair::Shared() {
    static const RelayKeyPair pair;
    return pair;
}

std::optional<std::vector<std::uint8_t>>
RelayKeyPair::Decrypt(const std::vector<std::uint8_t> &cipherText) const {
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(static_cast<EVP_PKEY *>(key_), nullptr);
    // A 2048-bit key yields less than 256 bytes of plain text, so 512 is ample. `length` goes in
    // as the capacity and comes back as the real size, to which the buffer is then cut.
    std::vector<std::uint8_t> plain(512);
    std::size_t length = plain.size();
    // The OAEP digest and the MGF1 digest are both SHA-1. The encrypting side must use the same
    // pair, or decryption fails and the caller gets nothing.
    const bool ok = ctx && EVP_PKEY_decrypt_init(ctx) == 1 &&
                    EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_OAEP_PADDING) == 1 &&
                    EVP_PKEY_CTX_set_rsa_oaep_md(ctx, EVP_sha1()) == 1 &&
                    EVP_PKEY_CTX_set_rsa_mgf1_md(ctx, EVP_sha1()) == 1 &&
                    EVP_PKEY_decrypt(ctx, plain.data(), &length, cipherText.data(), cipherText.size()) == 1;
    EVP_PKEY_CTX_free(ctx);
    if (!ok)
        return std::nullopt;
    plain.resize(length);
    return plain;
}

std::unique_ptr<LinkClient> LinkClient::Raw(int serverPort, const std::string &source) {
    const int fd = ConnectLoopback(serverPort, source);
    return fd < 0 ? nullptr : std::unique_ptr<LinkClient>(new LinkClient(fd));
}

std::unique_ptr<LinkClient> LinkClient::Open(int serverPort, const std::string &opening,
                                             std::optional<int> passivePort, const std::string &source) {
    auto client = Raw(serverPort, source);
    return client && client->Begin(opening, passivePort) ? std::move(client) : nullptr;
}

bool LinkClient::Begin(const std::string &opening, std::optional<int> passivePort) {
    if (!SendPlain(Block(opening, 128)))
        return false;
    if (passivePort && !SendPlain(Block(std::to_string(*passivePort), 10)))
        return false;
    return KeyExchange();
}

bool LinkClient::KeyExchange() {
    const std::string &text = RelayKeyPair::Shared().publicKeyText();
    // The length goes first, high byte first: 600 characters are 0x0258, sent as 02 58.
    const std::string length{static_cast<char>(text.size() >> 8), static_cast<char>(text.size() & 0xFF)};
    if (!SendPlain(length) || !SendPlain(text))
        return false;
    std::vector<std::uint8_t> key;
    // Each part is a two-byte cipher text length, the cipher text, then a two-byte plain length
    // that is itself not encrypted. Both parts are needed before the cipher can be made.
    for (int part = 0; part < 2; ++part) {
        std::uint8_t field[2];
        if (!ReadExact(fd_, field, 2, 10s))
            return false;
        // The high byte comes first here too: 01 00 is 256 bytes, the size of one RSA block of
        // this key.
        std::vector<std::uint8_t> cipherText(static_cast<std::size_t>(field[0] << 8 | field[1]));
        if (cipherText.empty() || !ReadExact(fd_, cipherText.data(), cipherText.size(), 10s) ||
            !ReadExact(fd_, field, 2, 10s))
            return false;
        const std::size_t plainLength = static_cast<std::size_t>(field[0] << 8 | field[1]);
        const auto plain = RelayKeyPair::Shared().Decrypt(cipherText);
        // The announced length decides how many decrypted bytes join the key. Extra bytes are
        // dropped, while fewer than announced fail the exchange.
        if (!plain || plain->size() < plainLength)
            return false;
        key.insert(key.end(), plain->begin(), plain->begin() + static_cast<std::ptrdiff_t>(plainLength));
    }
    keyLength_ = key.size();
    cipher_ = std::make_unique<LinkCipher>(key);
    return true;
}

LinkClient::~LinkClient() {
    Close();
}

bool LinkClient::SendPlain(const std::string &bytes) {
    return SendAll(fd_, bytes.data(), bytes.size());
}

// Needs a finished key exchange. A copy of the text is encrypted before sending, so the cipher has
// moved on even when the send fails, and the same link can't simply retry.
bool LinkClient::Send(const std::string &text) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    cipher_->ApplyInPlace(bytes);
    return SendAll(fd_, bytes.data(), bytes.size());
}

std::string LinkClient::ReadSome(std::chrono::milliseconds limit) {
    // Leftover text from ReadLine was decrypted when it arrived. It must go out ahead of newer
    // bytes and must not pass through the cipher a second time.
    if (!pending_.empty())
        return std::exchange(pending_, std::string());
    if (fd_ < 0 || !WaitReadable(fd_, limit))
        return {};
    std::uint8_t buffer[65536];
    const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
    if (got <= 0)
        return {};
    if (cipher_)
        cipher_->Apply(buffer, buffer, static_cast<std::size_t>(got));
    return std::string(reinterpret_cast<char *>(buffer), static_cast<std::size_t>(got));
}

// Reads until a newline and keeps the rest: "220 hi\r\n331" returns "220 hi" and leaves "331"
// pending. The limit covers the whole line, however many reads it takes.
std::optional<std::string> LinkClient::ReadLine(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    std::string collected = std::exchange(pending_, std::string());
    for (;;) {
        const auto newline = collected.find('\n');
        if (newline != std::string::npos) {
            pending_ = collected.substr(newline + 1);
            std::string line = collected.substr(0, newline);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return line;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        const std::string more = left.count() > 0 ? ReadSome(left) : std::string();
        if (more.empty()) {
            // The unfinished line is put back, so a later call can complete it instead of losing
            // its start.
            pending_ = collected;
            return std::nullopt;
        }
        collected += more;
    }
}

// A close and a time-out both end the loop and return what has come so far; the result doesn't
// tell them apart.
std::string LinkClient::ReadToEnd(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    std::string all = std::exchange(pending_, std::string());
    while (std::chrono::steady_clock::now() < end) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        const std::string more = ReadSome(left);
        if (more.empty())
            break;
        all += more;
    }
    return all;
}

// Bytes that arrive meanwhile are thrown away without passing through the cipher, so encrypted
// reading can't go on after this call. A reset counts as closed, like an orderly end.
bool LinkClient::WaitClosed(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (!WaitReadable(fd_, 50ms))
            continue;
        char buffer[4096];
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        if (got <= 0)
            return true;
    }
    return false;
}

// Closes the sending half alone: the server sees the end of the data, and its answers can still be
// read.
void LinkClient::ShutdownWrite() {
    ::shutdown(fd_, SHUT_WR);
}

// The descriptor is set to -1 as it is closed, so the destructor after an explicit Close can't
// close a number that has since been reused.
void LinkClient::Close() {
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
}

FtpControl::FtpControl(int serverPort, const std::string &source)
    : port_(serverPort), link_(LinkClient::Open(serverPort, "4.4", std::nullopt, source)) {
    if (link_)
        greeting_ = ReadReply();
}

// Lines that don't end a reply are skipped, and each line gets the full limit anew. A time-out or
// a closed link gives code 0.
FtpReply FtpControl::ReadReply(std::chrono::milliseconds limit) {
    FtpReply reply;
    for (;;) {
        const auto line = link_->ReadLine(limit);
        if (!line)
            return reply;
        // The last line of a reply is the code and a blank; "211-..." lines go on.
        if (line->size() >= 4 && std::isdigit(static_cast<unsigned char>((*line)[0])) && (*line)[3] == ' ') {
            reply.code = std::stoi(line->substr(0, 3));
            reply.text = *line;
            return reply;
        }
        // A bare code such as "226", with no blank or text behind it, also ends a reply.
        if (line->size() == 3 && std::isdigit(static_cast<unsigned char>((*line)[0]))) {
            reply.code = std::stoi(*line);
            reply.text = *line;
            return reply;
        }
    }
}

FtpReply FtpControl::Command(const std::string &line, std::chrono::milliseconds limit) {
    if (!link_ || !link_->Send(line + "\r\n"))
        return {};
    return ReadReply(limit);
}

// The name is kept even if the sign-in is refused, because the data links announce it in their
// opening block. PASS follows on 331 alone; another answer to USER is returned as it is.
FtpReply FtpControl::SignIn(const std::string &user, const std::string &password) {
    user_ = user;
    const FtpReply reply = Command("USER " + user);
    if (reply.code != 331)
        return reply;
    return Command("PASS " + password);
}

int FtpControl::Passive() {
    const FtpReply reply = Command("PASV");
    const auto open = reply.text.find('(');
    const auto close = reply.text.find(')');
    if (reply.code != 227 || open == std::string::npos || close == std::string::npos)
        return 0;
    std::vector<int> numbers;
    std::string field;
    // The added comma closes the last number. "127,0,0,1,195,80" gives six numbers, and the port
    // is 195 * 256 + 80 = 50000.
    for (char c : reply.text.substr(open + 1, close - open - 1) + ",") {
        if (c == ',') {
            numbers.push_back(std::stoi(field));
            field.clear();
        } else {
            field += c;
        }
    }
    return numbers.size() == 6 ? numbers[4] * 256 + numbers[5] : 0;
}

// `linkFirst` picks whether the data link opens before or after the command, so tests can try the
// server with both orders. Nothing is returned unless 150 comes before the data and 226 after it.
std::optional<std::string> FtpControl::Download(const std::string &command, bool linkFirst) {
    const int passive = Passive();
    if (passive == 0)
        return std::nullopt;
    std::unique_ptr<LinkClient> data;
    if (linkFirst)
        data = LinkClient::Open(port_, "DC USER " + user_, passive);
    if (!link_->Send(command + "\r\n"))
        return std::nullopt;
    if (!linkFirst)
        data = LinkClient::Open(port_, "DC USER " + user_, passive);
    if (!data || ReadReply().code != 150)
        return std::nullopt;
    std::string bytes = data->ReadToEnd(60s);
    if (ReadReply(60s).code != 226)
        return std::nullopt;
    return bytes;
}

FtpReply FtpControl::Upload(const std::string &command, const std::string &bytes, bool linkFirst) {
    const int passive = Passive();
    if (passive == 0)
        return {};
    std::unique_ptr<LinkClient> data;
    if (linkFirst)
        data = LinkClient::Open(port_, "DC USER " + user_, passive);
    if (!link_->Send(command + "\r\n"))
        return {};
    if (!linkFirst)
        data = LinkClient::Open(port_, "DC USER " + user_, passive);
    if (!data)
        return {};
    const FtpReply first = ReadReply();
    // A refusal, such as a path that isn't allowed, is handed back for the test to check, with no
    // data sent.
    if (first.code != 150)
        return first;
    // 150000 bytes go out as 65536, 65536 and 18928. A failed send ends the loop, but the final
    // reply is still read, since it holds the server's verdict.
    for (std::size_t offset = 0; offset < bytes.size(); offset += 65536)
        if (!data->Send(bytes.substr(offset, 65536)))
            break;
    // No length is sent, so the half-close is what marks the end of the file; an empty upload
    // consists of nothing else. The link stays open until the final reply is in.
    data->ShutdownWrite();
    const FtpReply last = ReadReply(60s);
    data.reset();
    return last;
}

// The answer is plain as well, since no key exchange takes place. An empty result can mean a
// failed connection or no answer.
std::string Lookup(int serverPort, const std::string &name) {
    auto client = LinkClient::Raw(serverPort);
    if (!client || !client->SendPlain("USRNM " + name + "\r\n"))
        return {};
    return client->ReadToEnd(5s);
}

} // namespace devtest
