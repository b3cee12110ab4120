#include "relay/link/key_pair.h"

#include "relay/link/hex_text.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

namespace {

EVP_PKEY *GenerateRsaKey() {
    EVP_PKEY_CTX *context = EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr);
    if (context == nullptr)
        return nullptr;
    EVP_PKEY *key = nullptr;
    BIGNUM *exponent = BN_new();
    if (exponent != nullptr && BN_set_word(exponent, 17) == 1 && EVP_PKEY_keygen_init(context) == 1 &&
        EVP_PKEY_CTX_set_rsa_keygen_bits(context, 2048) == 1 &&
        EVP_PKEY_CTX_set1_rsa_keygen_pubexp(context, exponent) == 1) {
        if (EVP_PKEY_generate(context, &key) != 1)
            key = nullptr;
    }
    BN_free(exponent);
    EVP_PKEY_CTX_free(context);
    return key;
}

std::optional<std::string> PublicKeyTextOf(EVP_PKEY *key) {
    unsigned char *der = nullptr;
    const int length = i2d_PUBKEY(key, &der);
    if (length <= 0)
        return std::nullopt;
    std::string text = ToHexText(std::span<const std::uint8_t>(der, static_cast<std::size_t>(length)));
    OPENSSL_free(der);
    return text;
}

} // namespace

std::shared_ptr<const KeyPair> KeyPair::Generate() {
    RAND_poll();
    EVP_PKEY *key = GenerateRsaKey();
    if (key == nullptr)
        return nullptr;
    auto text = PublicKeyTextOf(key);
    if (!text) {
        EVP_PKEY_free(key);
        return nullptr;
    }
    return std::shared_ptr<const KeyPair>(new KeyPair(key, std::move(*text)));
}

KeyPair::KeyPair(EVP_PKEY *key, std::string publicKeyText)
    : key_(key), publicKeyText_(std::move(publicKeyText)) {}

KeyPair::~KeyPair() {
    EVP_PKEY_free(key_);
}

std::optional<std::vector<std::uint8_t>> KeyPair::Decrypt(std::span<const std::uint8_t> ciphertext) const {
    // One context per call: the key itself is shared read-only between threads.
    EVP_PKEY_CTX *context = EVP_PKEY_CTX_new(key_, nullptr);
    if (context == nullptr)
        return std::nullopt;
    std::optional<std::vector<std::uint8_t>> result;
    std::size_t length = 0;
    if (EVP_PKEY_decrypt_init(context) == 1 &&
        EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_OAEP_PADDING) == 1 &&
        EVP_PKEY_CTX_set_rsa_oaep_md(context, EVP_sha1()) == 1 &&
        EVP_PKEY_CTX_set_rsa_mgf1_md(context, EVP_sha1()) == 1 &&
        EVP_PKEY_decrypt(context, nullptr, &length, ciphertext.data(), ciphertext.size()) == 1) {
        std::vector<std::uint8_t> plain(length);
        if (EVP_PKEY_decrypt(context, plain.data(), &length, ciphertext.data(), ciphertext.size()) == 1) {
            plain.resize(length);
            result = std::move(plain);
        }
    }
    EVP_PKEY_CTX_free(context);
    return result;
}
