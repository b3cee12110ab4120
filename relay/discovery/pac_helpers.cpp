#include "relay/discovery/pac_helpers.h"

#include <algorithm>

namespace {

bool EndsAtEnd(std::string_view str, std::size_t found, std::size_t length) {
    return found != std::string_view::npos && found + length == str.size();
}

} // namespace

bool IsPlainHostName(std::string_view host) {
    return host.find('.') == std::string_view::npos;
}

bool DnsDomainIs(std::string_view host, std::string_view domain) {
    return EndsAtEnd(host, host.find(domain), domain.size());
}

bool LocalHostOrDomainIs(std::string_view host, std::string_view hostdom) {
    return hostdom.starts_with(host);
}

int DnsDomainLevels(std::string_view host) {
    return static_cast<int>(std::count(host.begin(), host.end(), '.'));
}

bool ShExpMatch(std::string_view str, std::string_view pattern) {
    const std::size_t star = pattern.find('*');
    if (star == std::string_view::npos)
        return str == pattern;
    if (star == pattern.size() - 1)
        return str.starts_with(pattern.substr(0, star));
    if (star == 0 && pattern.back() == '*')
        return str.find(pattern.substr(1, pattern.size() - 2)) != std::string_view::npos;
    const std::string_view prefix = pattern.substr(0, star);
    const std::string_view suffix = pattern.substr(star + 1);
    if (!str.starts_with(prefix))
        return false;
    return EndsAtEnd(str, str.find(suffix, prefix.size()), suffix.size());
}

bool IsResolvable(HostResolver &resolver, const std::string &host) {
    return ResolveIPv4(resolver, host).has_value();
}

bool IsInNet(HostResolver &resolver, const std::string &host, std::string_view pattern,
             std::string_view mask) {
    const auto patternAddress = ParseDottedIPv4(pattern);
    const auto maskAddress = ParseDottedIPv4(mask);
    if (!patternAddress || !maskAddress)
        return false;
    const auto address = ResolveIPv4(resolver, host);
    return address && (*address & *maskAddress) == (*patternAddress & *maskAddress);
}

std::string DnsResolve(HostResolver &resolver, const std::string &host) {
    const auto address = ResolveIPv4(resolver, host);
    return address ? FormatDottedIPv4(*address) : "0.0.0.0";
}

std::string MyIpAddress(HostResolver &resolver) {
    const auto name = resolver.LocalHostName();
    const auto address = name ? ResolveIPv4(resolver, *name) : std::nullopt;
    return address ? FormatDottedIPv4(*address) : "127.0.0.1";
}
