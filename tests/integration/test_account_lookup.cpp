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

    // The default server knows no accounts; it only names the holder.
    RunningDevServer defaultServer({}, {"--advertise", holder.ServerAddress()});
    ASSERT_TRUE(defaultServer.ok()) << defaultServer.error;
    RunningRelay relay("127.0.0.1:" + std::to_string(defaultServer.port()));
    ASSERT_TRUE(relay.ok()) << relay.error;
    const int relayPort = relay.port();

    RunResult listed = RunProgram({"curl", "-sS", "--ftp-pasv", "--disable-epsv", "--max-time", "30", "-u",
                                   std::string(RunningStack::kUser) + ":" + RunningStack::kPassword,
                                   "ftp://127.0.0.1:" + std::to_string(relayPort) + "/"},
                                  60s);
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("only-on-the-holder.txt"), std::string::npos) << listed.out;
}

} // namespace
