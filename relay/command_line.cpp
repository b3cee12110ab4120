/*
 * Takes the host from the first argument after the program name, then scans for port options,
 * where a later one replaces an earlier one and its value is skipped.
 */
#include "command_line.h"

#include <cstdlib>

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string> &arguments) {
    if (arguments.size() < 2)
        return std::nullopt;
    CommandLine line;
    line.serverHost = arguments[1].substr(0, 255);
    int port = 0;
    for (std::size_t i = 2; i + 1 < arguments.size(); ++i) {
        if (arguments[i].compare(0, 2, "-p") == 0) {
            port = std::atoi(arguments[i + 1].c_str());
            ++i;
        }
    }
    line.listenPort = port == 0 ? 1501 : port;
    return line;
}
