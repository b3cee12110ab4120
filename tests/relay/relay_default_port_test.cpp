// The user's relay, started without a port of its own: port 1501 when it is free, else a
// free port, and its record in the runtime folder (run under the port1501 lock).

#include "relay/sessions/relay_record.h"
#include "test_support.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <map>

using namespace std::chrono;
using testsupport::ChildProcess;
using testsupport::TcpClient;
namespace fs = std::filesystem;

namespace {

constexpr char kGreeting[] = "220 Welcome to ZEPHARIN\r\n";

std::string Relay() {
    return testsupport::ProgramPath("Quorix_net");
}

bool Listens(int port) {
    return testsupport::WaitUntil([&] { return TcpClient(port).connected(); }, 5s);
}

mode_t ModeOf(const fs::path &path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A runtime folder of the relay's own, as a login session has.
class RuntimeFolder {
public:
    RuntimeFolder() { fs::permissions(dir_.path(), fs::perms::owner_all, fs::perm_options::replace); }
    std::map<std::string, std::string> Environment() const {
        return {{"XDG_RUNTIME_DIR", dir_.path().string()}};
    }
    fs::path Folder() const { return dir_ / "quorix"; }
    fs::path Record() const { return Folder() / ("relay-" + NetworkNamespaceOf()); }
    std::optional<RelayRecord> Read() const { return ReadRelayRecord(Record()); }
    // The record of relay `pid`, once it has written it.
    std::optional<RelayRecord> WaitForRecord(pid_t pid) const {
        if (!testsupport::WaitUntil([&] { return Read() && Read()->pid == pid; }, 10s))
            return std::nullopt;
        return Read();
    }

private:
    testsupport::TempDir dir_;
};

// 127.0.0.1:1501 held by a program of somebody else.
struct PortHolder {
    PortHolder() {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(1501);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int on = 1; // past the connections an earlier relay left waiting to close
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        held = bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 && listen(fd, 4) == 0;
    }
    ~PortHolder() { close(fd); }
    int fd = -1;
    bool held = false;
};

// Arguments after the host that leave the default port.
class DefaultPortTest : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(DefaultPortTest, ListensOn1501AndRecordsIt) {
    RuntimeFolder runtime;
    std::vector<std::string> argv{Relay(), "127.0.0.1"};
    argv.insert(argv.end(), GetParam().begin(), GetParam().end());
    ChildProcess relay(argv, runtime.Environment());
    ASSERT_TRUE(Listens(1501));
    TcpClient client(1501);
    EXPECT_EQ(client.ReadSome(5s), kGreeting);
    const auto record = runtime.WaitForRecord(relay.pid());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->port, 1501);
    EXPECT_EQ(ModeOf(runtime.Folder()), 0700u);
    EXPECT_EQ(ModeOf(runtime.Record()), 0600u);
}

INSTANTIATE_TEST_SUITE_P(Arguments, DefaultPortTest,
                         testing::Values(std::vector<std::string>{}, std::vector<std::string>{"-p", "0"},
                                         std::vector<std::string>{"-p"}));

// Another user's relay, or any other program, holds 1501: the relay takes a free port and
// its record says which; the relay ends, and its record with it.
TEST(UsersRelayTest, PortTakenBySomebodyElseGivesAFreePortInTheRecord) {
    PortHolder somebodyElse;
    ASSERT_TRUE(somebodyElse.held);
    RuntimeFolder runtime;
    ChildProcess relay({Relay(), "127.0.0.1"}, runtime.Environment());
    const auto record = runtime.WaitForRecord(relay.pid());
    ASSERT_TRUE(record) << relay.Stderr();
    EXPECT_NE(record->port, 1501);
    TcpClient client(record->port);
    EXPECT_EQ(client.ReadSome(5s), kGreeting);
    EXPECT_EQ(relay.Stderr(), "");
    client.Close();
    relay.Terminate();
    EXPECT_FALSE(fs::exists(runtime.Record()));
}

// A second relay of the same user leaves the first one serving and its record as it was.
TEST(UsersRelayTest, SecondRelayOfTheSameUserLeavesTheFirstServing) {
    RuntimeFolder runtime;
    ChildProcess first({Relay(), "127.0.0.1"}, runtime.Environment());
    ASSERT_TRUE(Listens(1501));
    ASSERT_TRUE(runtime.WaitForRecord(first.pid()));
    const auto second = testsupport::RunProgram({Relay(), "127.0.0.1"}, 10s, runtime.Environment());
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.err, "Quorix_net: this user's relay already runs on port 1501 (process " +
                              std::to_string(first.pid()) + ")\n");
    EXPECT_TRUE(first.running());
    EXPECT_EQ(runtime.Read()->pid, first.pid());
}

// A relay with a port of its own is nobody's relay but its starter's: that port or none.
TEST(UsersRelayTest, PortOfItsOwnTakenSaysSoAndWritesNoRecord) {
    PortHolder somebodyElse;
    ASSERT_TRUE(somebodyElse.held);
    RuntimeFolder runtime;
    const auto relay =
        testsupport::RunProgram({Relay(), "127.0.0.1", "-p", "1501"}, 10s, runtime.Environment());
    EXPECT_EQ(relay.status, 0);
    EXPECT_EQ(relay.err, "Can't connect to port 1501\n");
    EXPECT_FALSE(fs::exists(runtime.Record()));
}

// A record left by a relay that did not end cleanly (killed), or naming what is no relay
// of this user, is replaced; the process it names is left alone.
struct StaleCase {
    const char *name;
    const char *names; // "killed relay", "other program", "garbage"
};

class StaleRecordTest : public testing::TestWithParam<StaleCase> {};

TEST_P(StaleRecordTest, IsReplaced) {
    RuntimeFolder runtime;
    ChildProcess other({"sleep", "60"});
    std::string text = "port=1501\npid=" + std::to_string(other.pid()) + "\n";
    const std::string names = GetParam().names;
    if (names == "killed relay") {
        ChildProcess killed({Relay(), "127.0.0.1"}, runtime.Environment());
        ASSERT_TRUE(runtime.WaitForRecord(killed.pid()));
        kill(killed.pid(), SIGKILL);
        ASSERT_TRUE(killed.Wait(5s));
        ASSERT_TRUE(fs::exists(runtime.Record()));
    } else {
        fs::create_directories(runtime.Folder());
        fs::permissions(runtime.Folder(), fs::perms::owner_all, fs::perm_options::replace);
        testsupport::WriteFile(runtime.Record(), names == "garbage" ? "port=1501\n" : text);
    }
    ChildProcess relay({Relay(), "127.0.0.1"}, runtime.Environment());
    const auto record = runtime.WaitForRecord(relay.pid());
    ASSERT_TRUE(record) << relay.Stderr();
    EXPECT_EQ(record->port, 1501);
    EXPECT_TRUE(Listens(1501));
    EXPECT_TRUE(other.running());
}

INSTANTIATE_TEST_SUITE_P(Records, StaleRecordTest,
                         testing::Values(StaleCase{"KilledRelay", "killed relay"},
                                         StaleCase{"OtherProgram", "other program"},
                                         StaleCase{"Garbage", "garbage"}),
                         [](const auto &info) { return std::string(info.param.name); });

// Somebody else made the fallback-style folder first, or left it open: it is not used.
TEST(UsersRelayTest, FolderOpenToOthersIsNotUsed) {
    RuntimeFolder runtime;
    fs::create_directories(runtime.Folder());
    fs::permissions(runtime.Folder(), fs::perms::all, fs::perm_options::replace);
    ChildProcess relay({Relay(), "127.0.0.1"}, runtime.Environment());
    ASSERT_TRUE(relay.WaitForOutput("no private folder", 10s)) << relay.Stderr();
    EXPECT_FALSE(fs::exists(runtime.Record()));
    EXPECT_TRUE(Listens(1501));
}

} // namespace
