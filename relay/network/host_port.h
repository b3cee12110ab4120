#pragma once

#include <string>
#include <string_view>

struct HostPort {
    std::string host;
    int port = 0;
};

// A server named "host" or "host:port". The port, when present and in 1..65535, replaces
// `defaultPort`; anything after the colon that is not such a port leaves the default.
HostPort SplitHostPort(std::string_view text, int defaultPort);
