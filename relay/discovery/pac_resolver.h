#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Name resolution for proxy scripts and for fetching them. Behind an interface so that
// tests decide what names resolve to. Addresses are IPv4 in host byte order.
class HostResolver {
public:
    virtual ~HostResolver() = default;
    // The first IPv4 address of a name; nothing when it does not resolve.
    virtual std::optional<std::uint32_t> LookupIPv4(const std::string &name) = 0;
    // This machine's own host name; nothing when it cannot be found.
    virtual std::optional<std::string> LocalHostName() = 0;
};

// The system's resolver. A lookup that takes longer than the limit counts as failed
// (it finishes in the background), so a dead name server cannot stall the relay.
class SystemResolver final : public HostResolver {
public:
    explicit SystemResolver(std::chrono::milliseconds limit = std::chrono::seconds(5)) : limit_(limit) {}
    std::optional<std::uint32_t> LookupIPv4(const std::string &name) override;
    std::optional<std::string> LocalHostName() override;

private:
    std::chrono::milliseconds limit_;
};

// Four dot-separated decimal numbers from 0 to 255, nothing else.
std::optional<std::uint32_t> ParseDottedIPv4(std::string_view text);
std::string FormatDottedIPv4(std::uint32_t address);

// A dotted address is taken as it is; any other host is looked up.
std::optional<std::uint32_t> ResolveIPv4(HostResolver &resolver, const std::string &host);
