#pragma once

#include "relay/discovery/pac_resolver.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// Where a proxy auto-configuration script comes from and how it is fetched.

struct PacScriptLocation {
    std::string host; // empty: a local file; otherwise "name" or "name:port" of a web server
    std::string path;
    bool operator==(const PacScriptLocation &) const = default;
};

// Reads an "AutoConfigURL" value: "file://" and a path, a local path ("\\", a drive
// letter and ":", or on this platform "/"), or a web address with or without
// "http://". Nothing when the value names no usable place.
std::optional<PacScriptLocation> ParseAutoConfigUrl(std::string_view value);

inline constexpr std::size_t kPacMaxFileScript = 32768;
inline constexpr std::size_t kPacMaxWebScript = 31744;

struct PacFetchLimits {
    std::chrono::milliseconds connect{5000};
    std::chrono::milliseconds transfer{10000}; // sending the request and reading the reply
};

// The script text: up to 32768 bytes of a file (empty host), or what a web server sends
// for "GET <path>" on port 80 (or the port in `host`), at most 31744 bytes. A reply that
// begins with "HTTP/" is a header and a body: the script is the body of a 2xx reply.
// Empty when nothing could be read.
std::string LoadPacScript(const std::string &host, const std::string &path);
std::string LoadPacScript(const std::string &host, const std::string &path, HostResolver &resolver,
                          const PacFetchLimits &limits = {});

// The script from a web server's reply, as described above.
std::string PacScriptFromReply(std::string_view reply);

// Removes control characters (line ends, NULs and the like) from the end.
std::string StripTrailingControls(std::string text);
