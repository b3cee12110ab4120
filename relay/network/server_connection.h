#pragma once

#include "relay/common/relay_config.h"

#include <string>

// Opens a connection to the storage server (a dotted IPv4 address or a name) directly,
// through an HTTP CONNECT tunnel or through a SOCKS 4/4a/5 proxy, as the process-wide
// connection mode says; the first success settles the mode for the process. Returns a
// connected socket with keep-alive on, or -1. Each name lookup and each TCP connect gets
// `waitMs` (an unanswered connect would otherwise take minutes). Safe to call from many
// threads at once.
int ConnectToServer(const std::string &host, int port, int waitMs = RelayTiming{}.connectWaitMs);

// Forgets the proxy address remembered when the mode settled on a proxy. For tests that
// reset the process-wide mode between cases.
void ForgetRememberedProxy();
