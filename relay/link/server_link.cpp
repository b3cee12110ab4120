#include "relay/link/server_link.h"

#include "relay/common/relay_debug.h"
#include "relay/network/socket_io.h"

#include <cstdint>
#include <optional>
#include <vector>

std::string PaddedBlock(std::string_view text, std::size_t size) {
    std::string block(text.substr(0, size > 0 ? size - 1 : 0));
    block.resize(size, '\0');
    return block;
}

namespace {

// Each byte of a length field travels with its own send or read.
bool SendLengthField(int fd, std::size_t length) {
    const std::uint8_t high = static_cast<std::uint8_t>(length >> 8);
    const std::uint8_t low = static_cast<std::uint8_t>(length & 0xFF);
    return SendAll(fd, &high, 1) && SendAll(fd, &low, 1);
}

std::optional<std::uint8_t> ReadByte(int fd, int waitMs) {
    std::uint8_t byte = 0;
    if (!ReadExactly(fd, &byte, 1, waitMs))
        return std::nullopt;
    return byte;
}

std::optional<std::size_t> ReadLengthField(int fd, int waitMs) {
    const auto high = ReadByte(fd, waitMs);
    if (!high)
        return std::nullopt;
    const auto low = ReadByte(fd, waitMs);
    if (!low)
        return std::nullopt;
    return static_cast<std::size_t>(*high) << 8 | *low;
}

// One key part: ciphertext length, ciphertext, plaintext length. An empty ciphertext
// stands for an empty part.
std::optional<std::vector<std::uint8_t>> ReadKeyPart(int fd, const KeyPair &keyPair, int waitMs) {
    const auto cipherLength = ReadLengthField(fd, waitMs);
    if (!cipherLength || *cipherLength > kMaxKeyCiphertext)
        return std::nullopt;
    // The ciphertext is read whole: the wait still applies to every piece that arrives.
    std::vector<std::uint8_t> ciphertext(*cipherLength);
    if (!ciphertext.empty() && !ReadExactly(fd, ciphertext.data(), ciphertext.size(), waitMs))
        return std::nullopt;
    const auto plainLength = ReadLengthField(fd, waitMs);
    if (!plainLength || *plainLength > kMaxKeyPart)
        return std::nullopt;
    std::vector<std::uint8_t> plain;
    if (!ciphertext.empty()) {
        auto decrypted = keyPair.Decrypt(ciphertext);
        if (!decrypted) {
            RelayDebug("key part does not decrypt");
            return std::nullopt;
        }
        plain = std::move(*decrypted);
    }
    if (*plainLength > plain.size()) {
        RelayDebug("key part announces %zu bytes, %zu decrypted", *plainLength, plain.size());
        return std::nullopt;
    }
    plain.resize(*plainLength);
    return plain;
}

} // namespace

std::unique_ptr<LinkCipher> SetUpLink(int fd, std::string_view openingBlocks, const KeyPair &keyPair,
                                      int byteWaitMs) {
    const std::string &keyText = keyPair.PublicKeyText();
    if (!SendAll(fd, openingBlocks.data(), openingBlocks.size()) || !SendLengthField(fd, keyText.size()) ||
        !SendAll(fd, keyText))
        return nullptr;
    auto key = ReadKeyPart(fd, keyPair, byteWaitMs);
    if (!key)
        return nullptr;
    const auto second = ReadKeyPart(fd, keyPair, byteWaitMs);
    if (!second)
        return nullptr;
    key->insert(key->end(), second->begin(), second->end());
    // RC4 cannot be keyed with nothing.
    if (key->empty())
        return nullptr;
    return std::make_unique<LinkCipher>(*key);
}
