#pragma once

#include <optional>
#include <string>
#include <vector>

struct CommandLine {
    std::string serverHost; // as given, "host" or "host:port", at most 255 characters
    int listenPort = 1501;
};

// The relay's arguments (argv[0] first): the server host, then optionally "-p" (any
// argument beginning with "-p") and the port, read with atoi rules; 0 or none means 1501.
// The last argument is never taken as an option. Nothing without a host.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string> &arguments);
