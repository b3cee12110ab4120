#include "key_exchange.h"

#include "relay/link/hex_text.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <vector>

namespace {

// A 2048-bit key is 584 characters; anything from 1024 to 4096 bits is accepted.
constexpr std::size_t kMinKeyText = 2 * 140;
constexpr std::size_t kMaxKeyText = 2500;
constexpr std::size_t kPartBytes = 16;

struct PkeyFree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX *ctx) const { EVP_PKEY_CTX_free(ctx); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;

// Encrypts one block with OAEP, using SHA-1 for both the label hash and MGF1; the peer must
// decrypt with the same pair. An empty result means failure, as a real ciphertext is as long as
// the RSA modulus.
std::vector<std::uint8_t> EncryptOaepSha1(EVP_PKEY *key, const std::uint8_t *plain, std::size_t length) {
    PkeyCtx ctx(EVP_PKEY_CTX_new(key, nullptr));
    std::size_t outLength = 0;
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_OAEP_PADDING) != 1 ||
        EVP_PKEY_CTX_set_rsa_oaep_md(ctx.get(), EVP_sha1()) != 1 ||
        EVP_PKEY_CTX_set_rsa_mgf1_md(ctx.get(), EVP_sha1()) != 1 ||
        EVP_PKEY_encrypt(ctx.get(), nullptr, &outLength, plain, length) != 1)
        return {};
    // The call above with a null output gave the largest possible size; the second call writes the
    // data and sets the real length.
    std::vector<std::uint8_t> out(outLength);
    if (EVP_PKEY_encrypt(ctx.get(), out.data(), &outLength, plain, length) != 1)
        return {};
    out.resize(outLength);
    return out;
}

// Sends the value as two bytes, high byte first: 256, the ciphertext size for a 2048-bit key, goes
// out as 1 and then 0. Values above 65535 do not fit.
bool SendLengthField(NetSocket &socket, std::size_t value) {
    const std::uint8_t high = static_cast<std::uint8_t>(value >> 8);
    const std::uint8_t low = static_cast<std::uint8_t>(value & 0xFF);
    return socket.SendAll(&high, 1) && socket.SendAll(&low, 1);
}

} // namespace

std::unique_ptr<LinkChannel>
AcceptLinkKeyExchange(NetSocket socket, std::chrono::steady_clock::time_point deadline, std::string &error) {
    std::uint8_t lengthField[2];
    if (!socket.ReadExact(lengthField, 2, deadline)) {
        error = "no public key length";
        return nullptr;
    }
    // High byte first: 0x02 and 0x4C give 2 * 256 + 76 = 588 characters.
    const std::size_t textLength = static_cast<std::size_t>(lengthField[0]) << 8 | lengthField[1];
    // Checked before the buffer is allocated and read. An odd count cannot be whole bytes in
    // hexadecimal.
    if (textLength < kMinKeyText || textLength > kMaxKeyText || textLength % 2 != 0) {
        error = "public key length out of bounds: " + std::to_string(textLength);
        return nullptr;
    }
    std::string text(textLength, '\0');
    if (!socket.ReadExact(text.data(), text.size(), deadline)) {
        error = "public key text cut short";
        return nullptr;
    }
    const auto der = FromHexText(text);
    if (!der) {
        error = "public key text is not hexadecimal";
        return nullptr;
    }
    // d2i_PUBKEY moves the pointer it is given, so it gets a copy and not the vector's own.
    const std::uint8_t *p = der->data();
    Pkey key(d2i_PUBKEY(nullptr, &p, static_cast<long>(der->size())));
    // The text length bounds the key size just roughly, so the parsed key is checked for its type
    // and real bit count.
    if (!key || EVP_PKEY_base_id(key.get()) != EVP_PKEY_RSA || EVP_PKEY_get_bits(key.get()) < 1024 ||
        EVP_PKEY_get_bits(key.get()) > 4096) {
        error = "not an RSA public key of 1024 to 4096 bits";
        return nullptr;
    }

    std::uint8_t linkKey[2 * kPartBytes];
    if (RAND_bytes(linkKey, sizeof linkKey) != 1) {
        error = "no random bytes";
        return nullptr;
    }
    for (int part = 0; part < 2; ++part) {
        // Part 0 covers bytes 0 to 15 of the link key and part 1 bytes 16 to 31.
        const auto cipherText = EncryptOaepSha1(key.get(), linkKey + part * kPartBytes, kPartBytes);
        if (cipherText.empty()) {
            error = "RSA-OAEP encryption failed";
            return nullptr;
        }
        // For each part the peer gets the ciphertext length, the ciphertext, and then the length
        // of the plain part, 16.
        if (!SendLengthField(socket, cipherText.size()) ||
            !socket.SendAll(cipherText.data(), cipherText.size()) || !SendLengthField(socket, kPartBytes)) {
            error = "peer closed during the key exchange";
            return nullptr;
        }
    }
    return std::make_unique<LinkChannel>(std::move(socket), std::make_unique<LinkCipher>(std::span(linkKey)));
}
