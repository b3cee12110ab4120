/*
 * Decides whether a form post may come from a page of another site, from the Sec-Fetch-Site,
 * Origin and Host headers and the address the connection arrived at. IsForeignPost looks at the
 * browser's own mark first, then hands an Origin to IsOwnOrigin, which parses it and matches it
 * with the local address and with Host. No state is kept, but localAddress and localPort must be
 * filled in before the call.
 */
#include "portal_post_source.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <charconv>
#include <optional>

namespace {

struct Authority {
    std::string host; // in lower case
    int port = 0;
};

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// "host[:port]" as HTTP sends it (port 80 when not given); nothing for anything else,
// user names and paths among them.
std::optional<Authority> ParseAuthority(std::string_view text) {
    const auto colon = text.rfind(':');
    const std::string_view host = text.substr(0, colon);
    const bool hostOk = !host.empty() && std::all_of(host.begin(), host.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '-';
    });
    if (!hostOk)
        return std::nullopt;
    Authority authority{Lower(host), 80};
    if (colon != std::string_view::npos) {
        const std::string_view port = text.substr(colon + 1);
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), authority.port);
        if (port.empty() || ec != std::errc() || end != port.data() + port.size() || authority.port <= 0 ||
            authority.port > 65535)
            return std::nullopt;
    }
    return authority;
}

bool IsLoopback(const std::string &address) {
    in_addr parsed{};
    return ::inet_pton(AF_INET, address.c_str(), &parsed) == 1 && (ntohl(parsed.s_addr) >> 24) == 127;
}

bool NamesThePortal(const Authority &authority, const HttpRequest &request) {
    return authority.port == request.localPort &&
           (authority.host == request.localAddress ||
            (authority.host == "localhost" && IsLoopback(request.localAddress)));
}

bool IsOwnOrigin(std::string_view origin, const HttpRequest &request) {
    constexpr std::string_view kScheme = "http://";
    if (Lower(origin.substr(0, kScheme.size())) != kScheme)
        return false;
    const auto authority = ParseAuthority(origin.substr(kScheme.size()));
    if (!authority || !NamesThePortal(*authority, request))
        return false;
    const std::string host = request.Header("host");
    if (host.empty())
        return true; // HTTP/1.0 without a Host: the origin names the portal, that is all there is
    const auto hostAuthority = ParseAuthority(host);
    return hostAuthority && hostAuthority->host == authority->host && hostAuthority->port == authority->port;
}

} // namespace

bool IsForeignPost(const HttpRequest &request) {
    const std::string site = Lower(request.Header("sec-fetch-site"));
    if (site == "cross-site" || site == "same-site")
        return true;
    // Looked up directly, so that a missing Origin is told apart from an empty one, which
    // IsOwnOrigin refuses.
    const auto origin = request.headers.find("origin");
    if (origin == request.headers.end())
        return false;
    if (origin->second == "null")
        return site != "none";
    return !IsOwnOrigin(origin->second, request);
}
