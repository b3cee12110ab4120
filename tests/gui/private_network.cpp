/*
 * Gives the calling thread its own network namespace and tells whether a loopback port is taken.
 * Children and threads started earlier stay in the old namespace, so EnterPrivateNetwork has to
 * come before them.
 */
#include "private_network.h"

#include "test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace guitest {

bool EnterPrivateNetwork(std::string *error) {
    static bool entered = false;
    // A second unshare would create another empty namespace without the links set up below, so
    // later calls stop here.
    if (entered)
        return true;
    if (::geteuid() != 0) {
        *error = "not root";
        return false;
    }
    if (::unshare(CLONE_NEWNET) != 0) {
        *error = "unshare(CLONE_NEWNET) failed";
        return false;
    }
    // The peer end of the link stays in this namespace too: nothing ever leaves the machine.
    const std::vector<std::vector<std::string>> steps{
        {"ip", "link", "set", "lo", "up"},
        {"ip", "link", "add", "guitest0", "type", "veth", "peer", "name", "guitest1"},
        {"ip", "addr", "add", "10.255.255.1/24", "dev", "guitest0"},
        {"ip", "link", "set", "guitest0", "up"},
        {"ip", "link", "set", "guitest1", "up"},
        {"ip", "route", "add", "default", "via", "10.255.255.2", "dev", "guitest0"},
    };
    for (const auto &step : steps) {
        const auto result = testsupport::RunProgram(step, 10s);
        // Only the first step has "lo" as its fourth word. Its failure ends the setup, while a
        // failure of the other steps is tolerated.
        if (result.status != 0 && step[3] == "lo") {
            *error = "ip link set lo up failed: " + result.err;
            return false;
        }
    }
    entered = true;
    return true;
}

bool LoopbackPortInUse(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A completed connect proves there is a listener; a refused one counts as free.
    const bool inUse = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return inUse;
}

} // namespace guitest
