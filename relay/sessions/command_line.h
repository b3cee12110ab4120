#pragma once

#include <optional>
#include <string>
#include <vector>

struct CommandLine {
    std::string serverHost; // as given, "host" or "host:port", at most 255 characters
    int listenPort = 1501;
    // A port of its own choice: the relay takes that one or none, and keeps no record. Without
    // it the relay is its user's relay: 1501 when free, else any free port, and a record.
    bool portGiven = false;
};

// The relay's arguments (argv[0] first): the server host, then optionally "-p" (any
// argument beginning with "-p") and the port, read with atoi rules; 0 or none means 1501.
// The last argument is never taken as an option. Nothing without a host.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string> &arguments);

// What the first argument asks when it is an option rather than a host (a host never begins
// with "-"): the usage, the version, or an option the relay does not know.
enum class InfoRequest { None, Help, Version, UnknownOption };
InfoRequest InfoRequestOf(const std::vector<std::string> &arguments);

const char *RelayUsage();
