/*
 * Hands out random tokens and maps each to a shared ticket, with one mutex guarding the map. A
 * stream holds its own pointer to the ticket, so erasing the map entry only prevents new lookups,
 * and the atomic flag is what reaches a stream already running.
 */
#include "stream_tokens.h"

#include <openssl/rand.h>
#include <vector>

std::string StreamTokens::Issue(const std::string &account, const std::filesystem::path &file,
                                std::uint64_t sessionId) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::lock_guard lock(mutex_);
    // Bounded per session: the oldest token of the session goes first.
    std::vector<std::string> own;
    for (const auto &[token, ticket] : tickets_)
        if (ticket->sessionId == sessionId)
            own.push_back(token);
    if (own.size() >= kMaxPerSession)
        tickets_.erase(own.front());
    // A token already in use is drawn again. The lock is held from the check to the insertion, so
    // two threads cannot claim the same one.
    for (;;) {
        unsigned char random[kTokenLength];
        // Without random bytes the result is an empty string, which callers must check for.
        if (RAND_bytes(random, sizeof random) != 1)
            return {};
        std::string token;
        for (unsigned char r : random)
            token += alphabet[r % (sizeof alphabet - 1)];
        if (tickets_.count(token))
            continue;
        auto ticket = std::make_shared<StreamTicket>();
        ticket->account = account;
        ticket->file = file;
        ticket->sessionId = sessionId;
        tickets_[token] = ticket;
        return token;
    }
}

std::shared_ptr<StreamTicket> StreamTokens::Find(const std::string &token) {
    std::lock_guard lock(mutex_);
    const auto it = tickets_.find(token);
    return it == tickets_.end() ? nullptr : it->second;
}

bool StreamTokens::Kill(const std::string &token, std::uint64_t sessionId) {
    std::lock_guard lock(mutex_);
    const auto it = tickets_.find(token);
    // A token of another session gets the same answer as an unknown one.
    if (it == tickets_.end() || it->second->sessionId != sessionId)
        return false;
    // Set before the erase, while the map still leads to the ticket.
    it->second->killed = true;
    tickets_.erase(it);
    return true;
}

void StreamTokens::RemoveSession(std::uint64_t sessionId) {
    std::lock_guard lock(mutex_);
    // erase returns the following entry; stepping on from an erased iterator would be invalid.
    for (auto it = tickets_.begin(); it != tickets_.end();)
        it = it->second->sessionId == sessionId ? tickets_.erase(it) : std::next(it);
}
