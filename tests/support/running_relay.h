#pragma once

// The real relay program on a free loopback port, in front of a given server.

#include "test_support.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class RunningRelay {
public:
    // `serverAddress` is the relay's host argument ("127.0.0.1:PORT"); `extraEnv` adds to its
    // environment (a proxy, for example).
    explicit RunningRelay(std::string serverAddress, std::vector<std::string> extraArgs = {},
                          std::map<std::string, std::string> extraEnv = {});

    bool ok() const { return error.empty(); }
    int port() const { return port_; }
    ChildProcess &process() { return *process_; }

    // Stop and start again on the same port.
    void Stop();
    bool Start();

    std::string error;

private:
    std::string serverAddress_;
    std::vector<std::string> extraArgs_;
    std::map<std::string, std::string> extraEnv_;
    int port_ = 0;
    std::unique_ptr<ChildProcess> process_;
};

} // namespace testsupport
