#include "relay/sessions/account_lookup.h"

#include "relay/common/relay_debug.h"
#include "relay/network/server_connection.h"
#include "relay/network/socket_io.h"

std::optional<std::string> ServerNamedIn(std::string_view answer) {
    constexpr std::string_view prefix = "SRVNM ";
    if (answer.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    std::size_t end = prefix.size();
    while (end < answer.size() && static_cast<unsigned char>(answer[end]) > 32 && answer[end] != 127)
        ++end;
    if (end == prefix.size())
        return std::nullopt;
    return std::string(answer.substr(prefix.size(), end - prefix.size()));
}

std::optional<HostPort> LookupServer(const std::string &name, const RelayConfig &config) {
    const std::string request = "USRNM " + name.substr(0, 500) + "\r\n";
    const int fd = ConnectToServer(config.serverHost, config.serverPort, config.timing.connectWaitMs);
    if (fd < 0) {
        RelayDebug("lookup: no connection to %s:%d", config.serverHost.c_str(), config.serverPort);
        return std::nullopt;
    }
    std::optional<std::string> server;
    char answer[512];
    if (SendAll(fd, request) && WaitReadable(fd, config.timing.lookupAnswerWaitMs)) {
        const long got = ReadSome(fd, answer, sizeof answer);
        if (got > 0)
            server = ServerNamedIn(std::string_view(answer, static_cast<std::size_t>(got)));
    }
    ShutdownAndClose(fd);
    if (!server)
        return std::nullopt;
    RelayDebug("lookup: %s is on %s", name.c_str(), server->c_str());
    return SplitHostPort(*server, config.serverPort);
}
