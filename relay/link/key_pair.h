#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

typedef struct evp_pkey_st EVP_PKEY;

// The RSA key pair of one client session (2048 bits, public exponent 17). The control
// session and its data relays share it; after it is made it is only read, so private-key
// decryptions may run on several threads at once.
class KeyPair {
public:
    // Reseeds the random generator and makes a fresh pair; nothing when OpenSSL fails.
    static std::shared_ptr<const KeyPair> Generate();

    ~KeyPair();
    KeyPair(const KeyPair &) = delete;
    KeyPair &operator=(const KeyPair &) = delete;

    // The public key as DER SubjectPublicKeyInfo in upper-case hexadecimal (584 characters).
    const std::string &PublicKeyText() const { return publicKeyText_; }

    // RSA-OAEP (SHA-1, MGF1, empty label) private-key decryption; nothing when the
    // ciphertext does not decrypt.
    std::optional<std::vector<std::uint8_t>> Decrypt(std::span<const std::uint8_t> ciphertext) const;

private:
    KeyPair(EVP_PKEY *key, std::string publicKeyText);
    EVP_PKEY *key_;
    std::string publicKeyText_;
};
