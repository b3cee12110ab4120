// A file in a home swapped for a symbolic link to a file outside it: the portal's mailed
// links (/link/), its storage pages (/storage/) and RETR send the home's file or refuse,
// never the outside file, whether the link is there before the request or appears while
// the request is answered.

#include "account_store.h"
#include "link_test_client.h"
#include "password_hash.h"
#include "portal_server.h"
#include "running_devserver.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <thread>
#include <unistd.h>

using namespace testsupport;
using namespace std::chrono;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr const char *kPublic = "the home's own file";
constexpr const char *kSecret = "SECRET outside the home";

// Replaces `name` in turns with a regular file and with a symbolic link to `outside`, each
// by an atomic rename, until stopped.
class Swapper {
public:
    Swapper(fs::path name, fs::path outside)
        : thread_([this, name = std::move(name), outside = std::move(outside)] {
              const fs::path file = name.parent_path() / ".swap-file";
              const fs::path link = name.parent_path() / ".swap-link";
              while (!stop_) {
                  WriteFile(file, kPublic);
                  std::rename(file.c_str(), name.c_str());
                  // A link left from the last round makes symlink fail; the rename then moves
                  // that one into place, which is as good.
                  if (::symlink(outside.c_str(), link.c_str()) != 0 && errno != EEXIST)
                      continue;
                  std::rename(link.c_str(), name.c_str());
              }
              WriteFile(file, kPublic);
              std::rename(file.c_str(), name.c_str());
          }) {}
    ~Swapper() {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// What the fetches of one way in brought: the home's file, the outside file, refusals.
struct Tally {
    int own = 0;
    int leaked = 0;
    int refused = 0;
};

Tally FetchWhileSwapping(const fs::path &name, const fs::path &outside,
                         const std::function<std::string()> &fetch) {
    Tally tally;
    Swapper swapper(name, outside);
    const auto until = steady_clock::now() + 3s;
    for (int i = 0; i < 5000 && steady_clock::now() < until; ++i) {
        const std::string got = fetch();
        if (got.find(kSecret) != std::string::npos)
            ++tally.leaked;
        else if (got.find(kPublic) != std::string::npos)
            ++tally.own;
        else
            ++tally.refused;
    }
    return tally;
}

// The portal in this process, so that a mailed link and a session need no mail or sign-in.
class PortalSymlinks : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(home);
        WriteFile(home / "shared.txt", kPublic);
        WriteFile(outside, kSecret);
        std::string error;
        ASSERT_TRUE(server.Listen("127.0.0.1", 0, error)) << error;
        runner = std::thread([this] { server.Run(); });
        cookie = "Cookie: quorix_portal=" + sessions.Open("alice") + "\r\n";
        linkToken = context.mailLinks.Add("alice", "shared.txt");
        ASSERT_FALSE(linkToken.empty());
    }
    void TearDown() override {
        server.Stop();
        runner.join();
    }
    static AccountConfig Alice() {
        AccountConfig alice;
        alice.name = "alice";
        alice.passwordHash = HashPassword("alice-pass");
        return alice;
    }
    std::string Get(const std::string &path, const std::string &headers = {}) {
        TcpClient client(server.port());
        if (!client.Send("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n"))
            return {};
        return client.ReadToEnd(5s);
    }

    TempDir root;
    const fs::path home = root.path() / "alice";
    const fs::path outside = root.path() / "accounts-copy.ini";
    AccountStore accounts{root.path(), {Alice()}};
    ServerContext context{root.path(), "", "127,0,0,1", accounts};
    PortalSessions sessions;
    PortalRoutes routes{context, sessions};
    PortalServer server{routes};
    std::thread runner;
    std::string cookie;
    std::string linkToken;
};

TEST_F(PortalSymlinks, APlantedLinkToAFileOutsideIsRefused) {
    fs::remove(home / "shared.txt");
    fs::create_symlink(outside, home / "shared.txt");
    fs::create_symlink(root.path(), home / "Up");
    for (const std::string &path : {"/link/" + linkToken, std::string("/storage/shared.txt"),
                                    std::string("/storage/Up/accounts-copy.ini")}) {
        const std::string answer = Get(path, cookie);
        EXPECT_EQ(answer.find(kSecret), std::string::npos) << path;
        EXPECT_EQ(answer.rfind("HTTP/1.1 4", 0), 0u) << path << "\n" << answer.substr(0, 200);
    }
}

TEST_F(PortalSymlinks, AFileSwappedForALinkWhileAnsweredIsNeverTheOutsideFile) {
    for (const std::string &path : {"/link/" + linkToken, std::string("/storage/shared.txt")}) {
        const Tally tally = FetchWhileSwapping(home / "shared.txt", outside, [&] { return Get(path, cookie); });
        EXPECT_EQ(tally.leaked, 0) << path << ": " << tally.own << " own, " << tally.refused << " refused";
        EXPECT_GT(tally.own, 0) << path << ": the file itself is still served";
    }
}

TEST(RetrSymlinks, AFileSwappedForALinkIsNeverSentOutsideTheHome) {
    RunningDevServer server(std::vector<TestAccount>{{"alice", "alice-pass"}});
    ASSERT_TRUE(server.ok()) << server.error;
    const fs::path home = server.Home("alice");
    const fs::path outside = server.root() / "accounts-copy.ini";
    fs::create_directories(home);
    WriteFile(home / "shared.txt", kPublic);
    WriteFile(outside, kSecret);
    devtest::FtpControl control(server.port());
    ASSERT_EQ(control.SignIn("alice", "alice-pass").code, 230);

    const Tally tally = FetchWhileSwapping(home / "shared.txt", outside,
                                           [&] { return control.Download("RETR shared.txt").value_or(""); });
    EXPECT_EQ(tally.leaked, 0) << tally.own << " own, " << tally.refused << " refused";
    EXPECT_GT(tally.own, 0) << "the file itself is still sent";

    fs::remove(home / "shared.txt");
    fs::create_symlink(outside, home / "shared.txt");
    EXPECT_FALSE(control.Download("RETR shared.txt")) << "a planted link to a file outside";
    EXPECT_EQ(control.Command("NOOP").code, 200);
}

} // namespace
