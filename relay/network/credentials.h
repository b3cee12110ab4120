#pragma once

#include <memory>
#include <mutex>
#include <string>

// Standard Base64 (A-Z, a-z, 0-9, "+", "/", "=" padding) of "name:password": the proxy
// credential token.
std::string EncodeCredentials(const std::string &name, const std::string &password);

// The longest start of `text` of at most `maxBytes` bytes that does not split a UTF-8
// character.
std::string Utf8Prefix(const std::string &text, std::size_t maxBytes);

// The proxy credentials last entered, process-wide. Sessions read the token while the
// dialog may replace it, hence the lock.
class CredentialStore {
public:
    static constexpr std::size_t kMaxField = 49;

    // Keeps name and password (each cut to 49 bytes at a character boundary) and replaces
    // the token.
    void Set(const std::string &name, const std::string &password);
    void Clear();
    std::string Name() const;
    std::string Password() const;
    std::string Token() const;

private:
    mutable std::mutex mutex_;
    std::string name_;
    std::string password_;
    std::string token_;
};

CredentialStore &GlobalCredentials();

// Asks the user for proxy credentials and leaves the answer in the store (OK sets them,
// Cancel clears them, closing the window otherwise leaves them). Returns false when
// nobody can be asked; the proxy attempt then fails instead of asking again and again.
class CredentialsPrompt {
public:
    virtual ~CredentialsPrompt() = default;
    virtual bool Ask(const std::string &proxyHost, CredentialStore &store) = 0;
};

// The prompt the HTTP tunnel uses; until one is installed nobody can be asked.
void SetCredentialsPrompt(std::shared_ptr<CredentialsPrompt> prompt);
std::shared_ptr<CredentialsPrompt> CurrentCredentialsPrompt();
