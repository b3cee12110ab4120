// The relay's fixed default port 1501 (run under the port1501 lock).

#include "test_support.h"

#include <gtest/gtest.h>

using namespace std::chrono;
using testsupport::ChildProcess;
using testsupport::TcpClient;

namespace {

std::string Relay() {
    return testsupport::ProgramPath("Quorix_net");
}

bool Listens(int port) {
    return testsupport::WaitUntil([&] { return TcpClient(port).connected(); }, 5s);
}

// Arguments after the host that leave the default port.
class DefaultPortTest : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(DefaultPortTest, ListensOn1501) {
    std::vector<std::string> argv{Relay(), "127.0.0.1"};
    argv.insert(argv.end(), GetParam().begin(), GetParam().end());
    ChildProcess relay(argv);
    ASSERT_TRUE(Listens(1501));
    TcpClient client(1501);
    EXPECT_EQ(client.ReadSome(5s), "220 Welcome to ZEPHARIN\r\n");
}

INSTANTIATE_TEST_SUITE_P(Arguments, DefaultPortTest,
                         testing::Values(std::vector<std::string>{}, std::vector<std::string>{"-p", "0"},
                                         std::vector<std::string>{"-p"}));

TEST(DefaultPortTest, SecondRelaySaysPort1501IsTaken) {
    ChildProcess first({Relay(), "127.0.0.1"});
    ASSERT_TRUE(Listens(1501));
    const auto second = testsupport::RunProgram({Relay(), "127.0.0.1"}, 10s);
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.err, "Can't connect to port 1501\n");
}

} // namespace
