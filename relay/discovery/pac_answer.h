#pragma once

#include <string>
#include <string_view>
#include <vector>

// The proxies a proxy auto-configuration script names in its answer, e.g.
// "PROXY cache1:3128; PROXY cache2:3128; SOCKS sx:1080; DIRECT".
struct PacProxyEntry {
    std::string host;
    int port = 0;
    bool operator==(const PacProxyEntry &) const = default;
};

struct PacAnswer {
    std::vector<PacProxyEntry> proxies; // "PROXY" entries, in order
    std::vector<PacProxyEntry> socks;   // "SOCKS" entries, in order
    bool NamesProxy() const { return !proxies.empty() || !socks.empty(); }
};

inline constexpr std::size_t kPacMaxEntries = 20;
inline constexpr std::size_t kPacMaxEntryHostLength = 99;

// "DIRECT" is not looked for: an answer without usable "PROXY" or "SOCKS" entries
// names no proxy. Entries without a host, a ":" or a port from 1 to 65535 are skipped.
PacAnswer ParsePacAnswer(std::string_view answer);
