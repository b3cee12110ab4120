#pragma once

#include <sys/types.h>

#include <optional>

// Who holds the other end of a TCP connection on the loopback interface: the owner of the
// peer's socket (the one whose local end is our peer and whose remote end is us), asked of
// the kernel's socket diagnostics. Nothing when the peer's socket is not listed (it closed
// meanwhile) or the connection is not a loopback one.
std::optional<uid_t> LoopbackPeerOwner(int fd);

// The same answer read from /proc/net/tcp and tcp6, for kernels without socket
// diagnostics. It reads every socket of the machine, so it costs milliseconds where
// thousands of connections are open or waiting to close.
std::optional<uid_t> LoopbackPeerOwnerFromTables(int fd);

// Whether a connection may use the relay: it comes from the relay's own user, or from root,
// who can act as that user anyway. The relay carries its user's server, proxy credentials
// and passive ports, which other local accounts must not reach.
bool PeerIsOwnUser(int fd);
