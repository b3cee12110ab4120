#pragma once

// The reference server and the relay as real programs on free loopback ports, with one
// test account whose home folder the test can fill directly.

#include "running_devserver.h"
#include "running_relay.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

struct RunningStack {
    static constexpr const char *kUser = "tester";
    static constexpr const char *kPassword = "s3cret-pass";

    // Starts the server; the relay too unless `withRelay` is false (tests that run the
    // relay in-process or through proxies start their own).
    explicit RunningStack(bool withRelay = true, std::vector<std::string> relayExtraArgs = {});

    std::filesystem::path Home() const { return server.Home(kUser); }
    std::string ServerAddress() const { return "127.0.0.1:" + std::to_string(serverPort); }
    bool ok() const { return error.empty(); }

    RunningDevServer server;
    int serverPort = 0;
    int relayPort = 0;
    std::unique_ptr<RunningRelay> relay;
    std::string error;
};

} // namespace testsupport
