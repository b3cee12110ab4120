// RC4 lives in OpenSSL's legacy provider for the EVP API; the low-level calls reach it
// without touching the process's default provider set, and are the fastest path.
#define OPENSSL_API_COMPAT 0x10100000L
#include "relay/link/link_cipher.h"

#include <openssl/rc4.h>

struct LinkCipher::State {
    RC4_KEY key;
};

LinkCipher::LinkCipher(std::span<const std::uint8_t> key) : state_(std::make_unique<State>()) {
    const int length = static_cast<int>(key.size() > 256 ? 256 : key.size());
    RC4_set_key(&state_->key, length, key.data());
}

LinkCipher::~LinkCipher() = default;

void LinkCipher::Apply(const std::uint8_t *in, std::uint8_t *out, std::size_t length) {
    if (length > 0)
        RC4(&state_->key, length, in, out);
}
