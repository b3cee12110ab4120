#include "link_gateway.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>

namespace {

int ConnectLoopback(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

// Carries bytes both ways until either side closes. The link has one cipher state for
// both directions, as the protocol has: a plain FTP server answers in turn, so sends and
// receives do not cross.
void Carry(relaytest::ServerLink &link, int port) {
    const int plain = ConnectLoopback(port);
    if (plain < 0)
        return;
    pollfd sides[2] = {{link.fd(), POLLIN, 0}, {plain, POLLIN, 0}};
    for (;;) {
        if (poll(sides, 2, -1) < 0)
            break;
        if (sides[0].revents != 0) {
            const std::string in = link.Receive(std::chrono::milliseconds(0));
            if (in.empty() || !relaytest::SendBytes(plain, in))
                break;
        }
        if (sides[1].revents != 0) {
            char buffer[65536];
            const ssize_t got = recv(plain, buffer, sizeof buffer, 0);
            if (got <= 0 || !link.Send(std::string(buffer, static_cast<std::size_t>(got))))
                break;
        }
    }
    close(plain);
}

int PortOf(const std::string &portBlock) {
    int port = 0;
    std::from_chars(portBlock.data(), portBlock.data() + portBlock.size(), port);
    return port;
}

} // namespace

LinkGateway::LinkGateway(int plainControlPort)
    : controlPort_(plainControlPort),
      server_(
          [this](relaytest::ServerLink &link, const relaytest::LinkOpening &) { Carry(link, controlPort_); },
          [](relaytest::ServerLink &link, const relaytest::LinkOpening &opening) {
              Carry(link, PortOf(opening.portBlock));
          }) {}
