#pragma once

#include <sys/types.h>

#include <optional>

// Who holds the other end of a TCP connection on the loopback interface: the owner of the
// peer's socket as the kernel lists it (/proc/net/tcp and tcp6, the entry whose local end
// is our peer and whose remote end is us). Nothing when the peer's socket is not listed
// (it closed meanwhile) or the connection is not a loopback one.
std::optional<uid_t> LoopbackPeerOwner(int fd);

// Whether a connection may use the relay: it comes from the relay's own user, or from root,
// who can act as that user anyway. The relay carries its user's server, proxy credentials
// and passive ports, which other local accounts must not reach.
bool PeerIsOwnUser(int fd);
