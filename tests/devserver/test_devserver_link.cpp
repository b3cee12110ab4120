// The connection kinds of the one port: the plain account lookup, the key exchange of
// the encrypted link with its bounds, and what the server does with bad first bytes.

#include "link_test_client.h"
#include "running_devserver.h"

#include <gtest/gtest.h>

using namespace devtest;
using namespace testsupport;
using namespace std::chrono_literals;

namespace {

// The tests of a suite share one server process, so a test must leave it running and usable for
// the next.
class DevServerLink : public testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new RunningDevServer(std::vector<TestAccount>{{"alice", "alice-pass"}});
    }
    static void TearDownTestSuite() {
        delete server;
        // The suite of bad starts inherits this pointer and the set-up, and fills it again with a
        // server of its own.
        server = nullptr;
    }
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use the server
    // without checking it again.
    void SetUp() override { ASSERT_TRUE(server->ok()) << server->error; }
    static RunningDevServer *server;
};

RunningDevServer *DevServerLink::server = nullptr;

TEST_F(DevServerLink, LookupAnswersTheAdvertisedAddressAndCloses) {
    const std::string expected = "SRVNM 127.0.0.1:" + std::to_string(server->port()) + "\r\n";
    EXPECT_EQ(Lookup(server->port(), "alice"), expected);
    // Unknown names and the six-character prefix of a stream token get the same answer.
    EXPECT_EQ(Lookup(server->port(), "nobody"), expected);
    EXPECT_EQ(Lookup(server->port(), "Ab3dE9"), expected);
}

TEST_F(DevServerLink, KeyExchangeGivesA32ByteKeyAndAGreeting) {
    auto link = LinkClient::Open(server->port(), "4.4");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->keyLength(), 32u);
    const auto greeting = link->ReadLine(5s);
    ASSERT_TRUE(greeting);
    EXPECT_EQ(greeting->substr(0, 4), "220 ");
}

// The bytes are a std::string, not a C string, because many of them contain NULs.
struct BadStart {
    const char *name;
    std::string bytes;
};

class DevServerBadStart : public DevServerLink, public testing::WithParamInterface<BadStart> {};

// Each of these must end the connection without an answer, and the server must go on.
TEST_P(DevServerBadStart, ClosesAndKeepsServing) {
    auto raw = LinkClient::Raw(server->port());
    ASSERT_TRUE(raw);
    raw->SendPlain(GetParam().bytes);
    EXPECT_TRUE(raw->WaitClosed(20s));
    // A new session that gets through shows that the bad start ended its own connection and not
    // the server.
    FtpControl control(server->port());
    EXPECT_TRUE(control.ok());
}

// Overwrites the first bytes of a NUL-filled block, which keeps its size at 128.
std::string Opening(const std::string &text) {
    std::string block(128, '\0');
    block.replace(0, text.size(), text);
    return block;
}

// After a "4.4" block come two bytes of key length, high byte first, then the key in hex:
// "\x02\x48" is 2 * 256 + 72 = 584. The key rows send as many characters as they announce, so they
// are refused for what they say and not for missing bytes; 585 is odd and can't be whole hex
// pairs. The 65535 row sends no key at all, so the length alone must be enough to refuse it.
INSTANTIATE_TEST_SUITE_P(
    Cases, DevServerBadStart,
    testing::Values(
        BadStart{"UnknownBlock", Opening("HELLO")},
        BadStart{"KeyLengthTooLarge", Opening("4.4") + std::string("\xFF\xFF", 2)},
        BadStart{"KeyLengthTooSmall", Opening("4.4") + std::string("\x00\x10", 2) + "0123456789ABCDEF"},
        BadStart{"OddKeyLength", Opening("4.4") + std::string("\x02\x49", 2) + std::string(585, 'A')},
        BadStart{"NotHex", Opening("4.4") + std::string("\x02\x48", 2) + std::string(584, 'Z')},
        BadStart{"NotAKey", Opening("4.4") + std::string("\x02\x48", 2) + std::string(584, '0')},
        BadStart{"DataLinkForUnknownPort", Opening("DC USER alice") + std::string("4242\0\0\0\0\0\0", 10)},
        BadStart{"DataLinkWithBadPortBlock", Opening("DC USER alice") + std::string("99999999\0\0", 10)},
        BadStart{"LookupWithControlCharacters", std::string("USRNM a\x01b\r\n")}),
    [](const testing::TestParamInfo<BadStart> &info) { return std::string(info.param.name); });

TEST_F(DevServerLink, StopsCleanlyOnSigterm) {
    // This test ends its server, so it starts one of its own and leaves the shared one alone.
    RunningDevServer own(std::vector<TestAccount>{{"bob", "bob-pass"}});
    ASSERT_TRUE(own.ok()) << own.error;
    // The session stays open across the signal, so stopping has to deal with a live connection.
    FtpControl control(own.port());
    ASSERT_TRUE(control.ok());
    own.process().Terminate();
    const auto status = own.process().Wait(10s);
    ASSERT_TRUE(status);
    // Status 0 means that the program caught the signal and left in the normal way.
    EXPECT_EQ(*status, 0);
    EXPECT_TRUE(control.link().WaitClosed(5s));
}

} // namespace
