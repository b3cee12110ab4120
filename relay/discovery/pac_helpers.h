#pragma once

#include "relay/discovery/pac_resolver.h"

#include <string>
#include <string_view>

// The host and pattern helpers that proxy scripts call, with this system's own rules
// (which differ from browsers in places: first occurrences, one wildcard).

bool IsPlainHostName(std::string_view host);
// True when `domain` occurs in `host` and its first occurrence ends at the end of `host`.
bool DnsDomainIs(std::string_view host, std::string_view domain);
// True when `hostdom` begins with `host`.
bool LocalHostOrDomainIs(std::string_view host, std::string_view hostdom);
int DnsDomainLevels(std::string_view host);
// Only the first "*" of the pattern is a wildcard; case-sensitive.
bool ShExpMatch(std::string_view str, std::string_view pattern);

bool IsResolvable(HostResolver &resolver, const std::string &host);
// `pattern` and `mask` are dotted addresses; false when either is not, or host does not resolve.
bool IsInNet(HostResolver &resolver, const std::string &host, std::string_view pattern,
             std::string_view mask);
// The dotted address of host; "0.0.0.0" when it does not resolve.
std::string DnsResolve(HostResolver &resolver, const std::string &host);
// The dotted address of this machine's host name; "127.0.0.1" when it cannot be found.
std::string MyIpAddress(HostResolver &resolver);
