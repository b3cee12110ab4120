#include "peer_owner.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// An IPv4 end as /proc/net/tcp prints it: the address's four bytes as one native hexadecimal
// number, then the port.
std::string ProcEnd(const sockaddr_in &end) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X:%04X", static_cast<unsigned>(end.sin_addr.s_addr),
                  static_cast<unsigned>(ntohs(end.sin_port)));
    return text;
}

// The same end as /proc/net/tcp6 prints it for an IPv4-mapped address.
std::string ProcEnd6(const sockaddr_in &end) {
    return "0000000000000000FFFF0000" + ProcEnd(end);
}

// The owner of the listed socket whose ends are `local` and `remote`.
std::optional<uid_t> OwnerIn(const char *table, const std::string &local, const std::string &remote) {
    std::ifstream lines(table);
    std::string line;
    std::getline(lines, line); // the heading
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string slot, localEnd, remoteEnd, state, queues, timer, retransmits;
        long long uid = -1;
        if (!(fields >> slot >> localEnd >> remoteEnd >> state >> queues >> timer >> retransmits >> uid))
            continue;
        if (localEnd == local && remoteEnd == remote && uid >= 0)
            return static_cast<uid_t>(uid);
    }
    return std::nullopt;
}

} // namespace

std::optional<uid_t> LoopbackPeerOwner(int fd) {
    sockaddr_in ours{}, peer{};
    socklen_t oursLength = sizeof ours, peerLength = sizeof peer;
    if (getsockname(fd, reinterpret_cast<sockaddr *>(&ours), &oursLength) != 0 ||
        getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerLength) != 0 ||
        ours.sin_family != AF_INET || peer.sin_family != AF_INET ||
        (ntohl(peer.sin_addr.s_addr) >> 24) != 127)
        return std::nullopt;
    if (const auto owner = OwnerIn("/proc/net/tcp", ProcEnd(peer), ProcEnd(ours)))
        return owner;
    return OwnerIn("/proc/net/tcp6", ProcEnd6(peer), ProcEnd6(ours));
}

bool PeerIsOwnUser(int fd) {
    const std::optional<uid_t> owner = LoopbackPeerOwner(fd);
    return owner && (*owner == getuid() || *owner == 0);
}
