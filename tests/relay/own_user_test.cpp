// The relay serves the user who started it: connections of other local users are refused
// on the control port and on every passive port, and the rightful user is served after them.

#include "fake_link_server.h"
#include "relay/network/peer_owner.h"
#include "relay/network/proxy_settings.h"
#include "relay/network/socket_io.h"
#include "test_support.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

using namespace relaytest;
using namespace std::chrono_literals;
using testsupport::TcpClient;

namespace {

constexpr char kGreeting[] = "220 Welcome to ZEPHARIN\r\n";

// A loopback listener of this process on a free port.
struct Listener {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int port = 0;
    Listener() {
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        listen(fd, 1);
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~Listener() { close(fd); }
};

// A client socket of this process: IPv4, or IPv6 speaking to the IPv4-mapped address.
int ConnectTo(int port, bool mappedIPv6) {
    if (!mappedIPv6) {
        const sockaddr_in address = LoopbackAddress(static_cast<std::uint16_t>(port));
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
        return fd;
    }
    sockaddr_in6 address = {};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET6, "::ffff:127.0.0.1", &address.sin6_addr);
    const int fd = socket(AF_INET6, SOCK_STREAM, 0);
    connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    return fd;
}

struct OwnerLookup {
    const char *name;
    std::optional<uid_t> (*find)(int);
};

class PeerOwnerTest : public testing::TestWithParam<OwnerLookup> {};

// The kernel's diagnostics and the /proc tables give the same owner, for both kinds of
// client socket and for another user's connection.
TEST_P(PeerOwnerTest, OwnerOfTheConnectingSocket) {
    Listener listener;
    for (const bool mapped : {false, true}) {
        const int client = ConnectTo(listener.port, mapped);
        const int accepted = accept(listener.fd, nullptr, nullptr);
        ASSERT_GE(accepted, 0);
        EXPECT_EQ(GetParam().find(accepted), geteuid()) << (mapped ? "IPv6 client" : "IPv4 client");
        close(accepted);
        close(client);
    }
    std::optional<std::string> foreign;
    std::thread otherUser([&] { foreign = testsupport::ReadAsAnotherUser(listener.port, 5s); });
    pollfd waiting{listener.fd, POLLIN, 0};
    if (geteuid() == 0 && poll(&waiting, 1, 5000) == 1) {
        const int accepted = accept(listener.fd, nullptr, nullptr);
        EXPECT_EQ(GetParam().find(accepted), 65534U) << "another user";
        close(accepted);
    }
    otherUser.join();
    if (!foreign)
        GTEST_SKIP() << "needs root to connect as another user";
}

INSTANTIATE_TEST_SUITE_P(Lookups, PeerOwnerTest,
                         testing::Values(OwnerLookup{"diagnostics", LoopbackPeerOwner},
                                         OwnerLookup{"tables", LoopbackPeerOwnerFromTables}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(OwnUser, AnotherUsersSessionIsRefusedWithAReply) {
    GlobalConnectMode() = ConnectMode::Direct;
    FakeStorageServer server([](ServerLink &link, const LinkOpening &) {
        ServeCommands(link, "220 srv\r\n", [](const std::string &chunk) { return "200 " + chunk; });
    });
    InProcessRelay relay(server.port(), FastTiming());
    const std::optional<std::string> foreign = testsupport::ReadAsAnotherUser(relay.port(), 5s);
    if (!foreign)
        GTEST_SKIP() << "needs root to connect as another user";
    EXPECT_EQ(*foreign, "421 This relay serves only the user who started it\r\n");

    TcpClient own(relay.port());
    EXPECT_EQ(own.ReadSome(5s), kGreeting);
}

} // namespace
