#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

// The stream cipher of an encrypted server link: one RC4 state that both directions
// share, consumed in the order the link's owner processes its chunks. Ciphertext is
// exactly as long as plaintext; encrypting and decrypting are the same operation.
class LinkCipher {
public:
    // RC4's key schedule reads at most the first 256 bytes of the key.
    explicit LinkCipher(std::span<const std::uint8_t> key);
    ~LinkCipher();
    LinkCipher(const LinkCipher &) = delete;
    LinkCipher &operator=(const LinkCipher &) = delete;

    // Transforms `in` into `out`; the two may be the same buffer.
    void Apply(const std::uint8_t *in, std::uint8_t *out, std::size_t length);
    void ApplyInPlace(std::span<std::uint8_t> data) { Apply(data.data(), data.data(), data.size()); }

    void Encrypt(std::span<std::uint8_t> data) { ApplyInPlace(data); }
    void Decrypt(std::span<std::uint8_t> data) { ApplyInPlace(data); }

private:
    struct State;
    std::unique_ptr<State> state_;
};
