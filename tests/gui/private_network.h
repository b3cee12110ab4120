#pragma once

#include <string>

namespace guitest {

// Moves this process (and every child started afterwards) into a network namespace of
// its own: loopback up, plus a dead-end link with a default route so the client sees a
// network. The relay's fixed port is then private to the test. Needs root; returns false
// with the reason otherwise, and the test goes on in the shared namespace.
bool EnterPrivateNetwork(std::string *error);

// True when something already listens on 127.0.0.1:port in the current namespace.
bool LoopbackPortInUse(int port);

} // namespace guitest
