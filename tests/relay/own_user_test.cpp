// The relay serves the user who started it: connections of other local users are refused
// on the control port and on every passive port, and the rightful user is served after them.

#include "fake_link_server.h"
#include "peer_owner.h"
#include "proxy_settings.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace relaytest;
using namespace std::chrono_literals;
using testsupport::TcpClient;

namespace {

constexpr char kGreeting[] = "220 Welcome to ZEPHARIN\r\n";

TEST(PeerOwner, ConnectionOfThisProcessBelongsToItsUser) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length), 0);
    TcpClient client(ntohs(address.sin_port));
    const int accepted = accept(listener, nullptr, nullptr);
    ASSERT_GE(accepted, 0);
    EXPECT_EQ(LoopbackPeerOwner(accepted), geteuid());
    EXPECT_TRUE(PeerIsOwnUser(accepted));
    close(accepted);
    close(listener);
}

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
