// A test that aborts takes the programs it started with it: its reference server and its
// relay do not outlive it, however it ends.

#include "running_stack.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

struct StackPorts {
    int server = 0;
    int relay = 0;
};

// Starts a stack in a child that then aborts; the stack's ports, or zeros when it did not start.
StackPorts PortsOfAnAbortedTest() {
    int channel[2];
    if (pipe(channel) != 0)
        return {};
    const pid_t test = fork();
    if (test == 0) {
        close(channel[0]);
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        RunningStack stack;
        const StackPorts ports = stack.ok() ? StackPorts{stack.serverPort, stack.relayPort} : StackPorts{};
        if (write(channel[1], &ports, sizeof ports) != sizeof ports)
            _exit(1);
        std::abort();
    }
    close(channel[1]);
    StackPorts ports;
    if (test < 0 || read(channel[0], &ports, sizeof ports) != sizeof ports)
        ports = {};
    close(channel[0]);
    int status = 0;
    if (test > 0)
        waitpid(test, &status, 0);
    return ports;
}

bool Listening(int port) {
    return TcpClient(port).connected();
}

TEST(AbortedTest, LeavesNoServerOrRelayRunning) {
    const StackPorts ports = PortsOfAnAbortedTest();
    ASSERT_NE(ports.server, 0);
    ASSERT_NE(ports.relay, 0);
    EXPECT_TRUE(WaitUntil([&] { return !Listening(ports.server) && !Listening(ports.relay); }, 10s))
        << "still listening: server " << Listening(ports.server) << ", relay " << Listening(ports.relay);
}

} // namespace
