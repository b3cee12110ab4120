#include "relay/network/peer_owner.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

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

// The two ends of a loopback connection of ours: nothing for any other kind of socket.
std::optional<std::pair<sockaddr_in, sockaddr_in>> LoopbackEnds(int fd) {
    sockaddr_in ours{}, peer{};
    socklen_t oursLength = sizeof ours, peerLength = sizeof peer;
    if (getsockname(fd, reinterpret_cast<sockaddr *>(&ours), &oursLength) != 0 ||
        getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerLength) != 0 ||
        ours.sin_family != AF_INET || peer.sin_family != AF_INET ||
        (ntohl(peer.sin_addr.s_addr) >> 24) != 127)
        return std::nullopt;
    return std::pair{ours, peer};
}

// What the kernel's socket diagnostics say of the one socket whose local end is `local`
// and whose remote end is `remote`: a lookup by its ends, however many sockets the
// machine has. An IPv6 socket speaking to an IPv4 address is found by the same lookup.
enum class DiagAnswer { Owner, NotListed, Unavailable };

DiagAnswer AskSocketDiagnostics(const sockaddr_in &local, const sockaddr_in &remote, uid_t &owner) {
    const int fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0)
        return DiagAnswer::Unavailable;
    const timeval limit{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    struct {
        nlmsghdr header;
        inet_diag_req_v2 query;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.query.sdiag_family = AF_INET;
    request.query.sdiag_protocol = IPPROTO_TCP;
    request.query.idiag_states = ~0U;
    request.query.id.idiag_sport = local.sin_port;
    request.query.id.idiag_dport = remote.sin_port;
    request.query.id.idiag_src[0] = local.sin_addr.s_addr;
    request.query.id.idiag_dst[0] = remote.sin_addr.s_addr;
    request.query.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    request.query.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    DiagAnswer answer = DiagAnswer::Unavailable;
    alignas(nlmsghdr) char reply[1024];
    if (sendto(fd, &request, sizeof request, 0, reinterpret_cast<const sockaddr *>(&kernel), sizeof kernel) ==
        static_cast<ssize_t>(sizeof request)) {
        const ssize_t got = recv(fd, reply, sizeof reply, 0);
        const auto *message = reinterpret_cast<const nlmsghdr *>(reply);
        if (got >= static_cast<ssize_t>(sizeof(nlmsghdr)) && NLMSG_OK(message, static_cast<unsigned>(got))) {
            if (message->nlmsg_type == SOCK_DIAG_BY_FAMILY &&
                message->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
                owner = static_cast<const inet_diag_msg *>(NLMSG_DATA(message))->idiag_uid;
                answer = DiagAnswer::Owner;
            } else if (message->nlmsg_type == NLMSG_ERROR &&
                       message->nlmsg_len >= NLMSG_LENGTH(sizeof(nlmsgerr)) &&
                       static_cast<const nlmsgerr *>(NLMSG_DATA(message))->error == -ENOENT) {
                answer = DiagAnswer::NotListed;
            }
        }
    }
    close(fd);
    return answer;
}

std::optional<uid_t> OwnerInTables(const sockaddr_in &ours, const sockaddr_in &peer) {
    if (const auto owner = OwnerIn("/proc/net/tcp", ProcEnd(peer), ProcEnd(ours)))
        return owner;
    return OwnerIn("/proc/net/tcp6", ProcEnd6(peer), ProcEnd6(ours));
}

} // namespace

std::optional<uid_t> LoopbackPeerOwner(int fd) {
    const auto ends = LoopbackEnds(fd);
    if (!ends)
        return std::nullopt;
    const auto &[ours, peer] = *ends;
    uid_t owner = 0;
    switch (AskSocketDiagnostics(peer, ours, owner)) {
    case DiagAnswer::Owner:
        return owner;
    case DiagAnswer::NotListed:
        return std::nullopt;
    case DiagAnswer::Unavailable:
        break;
    }
    return OwnerInTables(ours, peer);
}

std::optional<uid_t> LoopbackPeerOwnerFromTables(int fd) {
    const auto ends = LoopbackEnds(fd);
    return ends ? OwnerInTables(ends->first, ends->second) : std::nullopt;
}

bool PeerIsOwnUser(int fd) {
    const std::optional<uid_t> owner = LoopbackPeerOwner(fd);
    return owner && (*owner == getuid() || *owner == 0);
}
