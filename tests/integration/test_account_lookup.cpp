// The relay asks the default server which server holds the account and carries the
// session (control and data links) to the server named in the answer: two reference
// servers, the default one advertising the other.

#include "running_stack.h"

#include <gtest/gtest.h>

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

TEST(AccountLookup, SessionGoesToTheAdvertisedServer) {
    RunningStack holder(false); // holds the account and its files
    ASSERT_TRUE(holder.ok()) << holder.error;
    WriteFile(holder.Home() / "only-on-the-holder.txt", "found");

    TempDir defaultRoot;
    const int defaultPort = FreeLoopbackPort();
    ChildProcess defaultServer({ProgramPath("devserver"), "--root", defaultRoot.path().string(), "--listen",
                                "127.0.0.1:" + std::to_string(defaultPort), "--advertise",
                                holder.ServerAddress()});
    ASSERT_TRUE(defaultServer.WaitForOutput("listening on", 20s)) << defaultServer.Stderr();

    const int relayPort = FreeLoopbackPort();
    ChildProcess relay({ProgramPath("Quorix_net"), "127.0.0.1:" + std::to_string(defaultPort), "-p",
                        std::to_string(relayPort)});
    ASSERT_TRUE(WaitUntil([&] { return TcpClient(relayPort).connected(); }, 20s));

    RunResult listed = RunProgram({"curl", "-sS", "--ftp-pasv", "--disable-epsv", "--max-time", "30", "-u",
                                   std::string(RunningStack::kUser) + ":" + RunningStack::kPassword,
                                   "ftp://127.0.0.1:" + std::to_string(relayPort) + "/"},
                                  60s);
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("only-on-the-holder.txt"), std::string::npos) << listed.out;
}

} // namespace
