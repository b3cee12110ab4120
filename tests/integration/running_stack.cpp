/*
 * Starts the server, creates the account's home folder, then optionally starts a relay pointed at
 * that server; error holds the first failure, empty on success.
 */
#include "running_stack.h"

namespace testsupport {

RunningStack::RunningStack(bool withRelay, std::vector<std::string> relayExtraArgs)
    : server(std::vector<TestAccount>{{kUser, kPassword}}), serverPort(server.port()), error(server.error) {
    if (!ok())
        return;
    std::filesystem::create_directories(Home());
    if (!withRelay)
        return;
    relay = std::make_unique<RunningRelay>(ServerAddress(), std::move(relayExtraArgs));
    relayPort = relay->port();
    error = relay->error;
}

} // namespace testsupport
