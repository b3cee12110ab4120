#include "password_hash.h"

#include "relay/link/hex_text.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <atomic>
#include <openssl/rand.h>
#include <vector>

namespace {

constexpr int kIterations = 60000;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;
constexpr const char *kScheme = "pbkdf2-sha256";

std::atomic<std::uint64_t> roundsRun{0};

std::vector<std::uint8_t> Derive(const std::string &password, const std::vector<std::uint8_t> &salt,
                                 int iterations) {
    std::vector<std::uint8_t> out(kHashBytes);
    roundsRun += static_cast<std::uint64_t>(iterations);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(),
                          static_cast<int>(out.size()), out.data()) != 1)
        out.clear();
    return out;
}

} // namespace

std::uint64_t PasswordHashRoundsRun() {
    return roundsRun;
}

std::string HashPassword(const std::string &password) {
    std::vector<std::uint8_t> salt(kSaltBytes);
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1)
        return {};
    const auto hash = Derive(password, salt, kIterations);
    if (hash.empty())
        return {};
    return std::string(kScheme) + "$" + std::to_string(kIterations) + "$" + ToHexText(salt) + "$" +
           ToHexText(hash);
}

bool VerifyPassword(const std::string &password, const std::string &stored) {
    const auto first = stored.find('$');
    // npos is carried along, so testing the third position covers a missing "$" anywhere.
    const auto second = first == std::string::npos ? first : stored.find('$', first + 1);
    const auto third = second == std::string::npos ? second : stored.find('$', second + 1);
    if (third == std::string::npos || stored.substr(0, first) != kScheme)
        return false;
    int iterations = 0;
    try {
        iterations = std::stoi(stored.substr(first + 1, second - first - 1));
    } catch (...) {
        return false;
    }
    const auto salt = FromHexText(stored.substr(second + 1, third - second - 1));
    const auto expected = FromHexText(stored.substr(third + 1));
    // The upper bound keeps a damaged count from tying up the thread in Derive.
    if (iterations < 1 || iterations > 10'000'000 || !salt || !expected || expected->size() != kHashBytes)
        return false;
    const auto actual = Derive(password, *salt, iterations);
    // Without the size test, a failed Derive would compare zero bytes and count as a match.
    return actual.size() == expected->size() &&
           CRYPTO_memcmp(actual.data(), expected->data(), actual.size()) == 0;
}
