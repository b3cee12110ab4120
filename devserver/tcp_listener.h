#pragma once

#include <string>

// A listening IPv4 socket on host:port ("localhost" means 127.0.0.1; port 0 any free
// port). The socket, with the bound port in `boundPort`, or -1 and a message in `error`.
int ListenOnIPv4(const std::string &host, int port, int backlog, int &boundPort, std::string &error);
