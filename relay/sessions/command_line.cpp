#include "relay/sessions/command_line.h"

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
    line.portGiven = port != 0;
    return line;
}

InfoRequest InfoRequestOf(const std::vector<std::string> &arguments) {
    if (arguments.size() < 2 || arguments[1].empty() || arguments[1][0] != '-')
        return InfoRequest::None;
    if (arguments[1] == "--help" || arguments[1] == "-h")
        return InfoRequest::Help;
    if (arguments[1] == "--version")
        return InfoRequest::Version;
    return InfoRequest::UnknownOption;
}

const char *RelayUsage() {
    return "usage: Quorix_net SERVER [-p PORT]\n"
           "  Relays the storage client's connections from 127.0.0.1:PORT to the storage server\n"
           "  SERVER (HOST or HOST:PORT, port 443 by default) over an encrypted link. Without -p it\n"
           "  listens on 1501, or on a free port when 1501 is taken, and writes its port to\n"
           "  $XDG_RUNTIME_DIR/quorix/, where the client finds it. The client starts it by itself.\n"
           "       Quorix_net --help | --version\n";
}
