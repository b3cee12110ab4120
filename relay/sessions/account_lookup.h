#pragma once

#include "relay/common/relay_config.h"
#include "relay/network/host_port.h"

#include <optional>
#include <string>

// The first line of a lookup answer "SRVNM host[:port]": the server named in it, ending at
// the first control character or space; nothing when the answer has another form.
std::optional<std::string> ServerNamedIn(std::string_view answer);

// Asks the default server, on a plain connection of its own, which server holds the
// account ("USRNM name"); the answer may carry a port. Nothing on any failure: the caller
// then stays on the default server.
std::optional<HostPort> LookupServer(const std::string &name, const RelayConfig &config);
