#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

// Connections that have not signed in yet, counted per client address: one address can hold
// only a share of the server's connections, so that a flood of idle connections from it
// leaves room for the sign-ins of other clients. A connection stops counting once it has
// proved itself (a signed-in control link, a data link handed to its session).
class PendingConnections {
public:
    // Of DevServer::kMaxConnections. One relay stands for all the sessions of its machine: it
    // holds up to 256 control links, and links an idle client has not signed in on yet.
    static constexpr int kPerAddress = 320;

    // Releases its place when settled or destroyed.
    class Ticket {
    public:
        Ticket(PendingConnections &owner, std::uint32_t address) : owner_(&owner), address_(address) {}
        ~Ticket() { Settle(); }
        Ticket(const Ticket &) = delete;
        Ticket &operator=(const Ticket &) = delete;
        void Settle();

    private:
        PendingConnections *owner_;
        std::uint32_t address_;
    };

    // A place for one more connection from the IPv4 address; nothing when it holds its share.
    std::unique_ptr<Ticket> Admit(std::uint32_t address);

private:
    void Release(std::uint32_t address);

    std::mutex mutex_;
    std::map<std::uint32_t, int> counts_;
};
