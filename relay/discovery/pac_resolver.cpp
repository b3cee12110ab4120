#include "relay/discovery/pac_resolver.h"

#include <arpa/inet.h>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <thread>
#include <unistd.h>

namespace {

struct PendingLookup {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::optional<std::uint32_t> address;
};

} // namespace

std::optional<std::uint32_t> SystemResolver::LookupIPv4(const std::string &name) {
    if (name.empty())
        return std::nullopt;
    auto pending = std::make_shared<PendingLookup>();
    std::thread([pending, name] {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *found = nullptr;
        std::optional<std::uint32_t> address;
        if (getaddrinfo(name.c_str(), nullptr, &hints, &found) == 0 && found) {
            address = ntohl(reinterpret_cast<const sockaddr_in *>(found->ai_addr)->sin_addr.s_addr);
            freeaddrinfo(found);
        }
        std::lock_guard lock(pending->mutex);
        pending->address = address;
        pending->done = true;
        pending->finished.notify_all();
    }).detach();
    std::unique_lock lock(pending->mutex);
    if (!pending->finished.wait_for(lock, limit_, [&] { return pending->done; }))
        return std::nullopt;
    return pending->address;
}

std::optional<std::string> SystemResolver::LocalHostName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return std::nullopt;
    return std::string(name);
}

std::optional<std::uint32_t> ParseDottedIPv4(std::string_view text) {
    std::uint32_t address = 0;
    std::size_t pos = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (pos >= text.size() || text[pos] != '.')
                return std::nullopt;
            ++pos;
        }
        const std::size_t start = pos;
        unsigned value = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 3)
            value = value * 10 + static_cast<unsigned>(text[pos++] - '0');
        if (pos == start || value > 255)
            return std::nullopt;
        address = (address << 8) | value;
    }
    if (pos != text.size())
        return std::nullopt;
    return address;
}

std::string FormatDottedIPv4(std::uint32_t address) {
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 255) + "." +
           std::to_string((address >> 8) & 255) + "." + std::to_string(address & 255);
}

std::optional<std::uint32_t> ResolveIPv4(HostResolver &resolver, const std::string &host) {
    if (auto dotted = ParseDottedIPv4(host))
        return dotted;
    return resolver.LookupIPv4(host);
}
