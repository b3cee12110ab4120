#include "relay/network/credentials.h"

std::string EncodeCredentials(const std::string &name, const std::string &password) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::string plain = name + ":" + password;
    std::string encoded;
    encoded.reserve((plain.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < plain.size(); i += 3) {
        const unsigned group = static_cast<unsigned char>(plain[i]) << 16 |
                               static_cast<unsigned char>(plain[i + 1]) << 8 |
                               static_cast<unsigned char>(plain[i + 2]);
        encoded += alphabet[group >> 18 & 63];
        encoded += alphabet[group >> 12 & 63];
        encoded += alphabet[group >> 6 & 63];
        encoded += alphabet[group & 63];
    }
    const std::size_t rest = plain.size() - i;
    if (rest > 0) {
        unsigned group = static_cast<unsigned char>(plain[i]) << 16;
        if (rest == 2)
            group |= static_cast<unsigned char>(plain[i + 1]) << 8;
        encoded += alphabet[group >> 18 & 63];
        encoded += alphabet[group >> 12 & 63];
        encoded += rest == 2 ? alphabet[group >> 6 & 63] : '=';
        encoded += '=';
    }
    return encoded;
}

std::string Utf8Prefix(const std::string &text, std::size_t maxBytes) {
    if (text.size() <= maxBytes)
        return text;
    std::size_t end = maxBytes;
    // Bytes 10xxxxxx continue a character: the cut moves back to where one begins.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

void CredentialStore::Set(const std::string &name, const std::string &password) {
    std::lock_guard lock(mutex_);
    name_ = Utf8Prefix(name, kMaxField);
    password_ = Utf8Prefix(password, kMaxField);
    token_ = EncodeCredentials(name_, password_);
}

void CredentialStore::Clear() {
    std::lock_guard lock(mutex_);
    name_.clear();
    password_.clear();
    token_.clear();
}

std::string CredentialStore::Name() const {
    std::lock_guard lock(mutex_);
    return name_;
}

std::string CredentialStore::Password() const {
    std::lock_guard lock(mutex_);
    return password_;
}

std::string CredentialStore::Token() const {
    std::lock_guard lock(mutex_);
    return token_;
}

CredentialStore &GlobalCredentials() {
    static CredentialStore store;
    return store;
}

namespace {
std::mutex promptMutex;
std::shared_ptr<CredentialsPrompt> installedPrompt;
} // namespace

void SetCredentialsPrompt(std::shared_ptr<CredentialsPrompt> prompt) {
    std::lock_guard lock(promptMutex);
    installedPrompt = std::move(prompt);
}

std::shared_ptr<CredentialsPrompt> CurrentCredentialsPrompt() {
    std::lock_guard lock(promptMutex);
    return installedPrompt;
}
