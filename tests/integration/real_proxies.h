#pragma once

// Real proxy daemons for tests, each in the foreground on a free loopback port with its
// configuration and log in a private folder.

#include "test_support.h"

#include <memory>
#include <optional>
#include <string>

namespace testsupport {

// tinyproxy as an HTTP CONNECT proxy. With `user`, Basic credentials are required
// (407 without them). With `onlyPort`, CONNECT to any other port is refused with 403.
class Tinyproxy {
public:
    struct Options {
        std::optional<std::string> user;
        std::string password;
        std::optional<int> onlyPort;
    };
    explicit Tinyproxy(Options options = {});
    bool ok() const { return error_.empty(); }
    const std::string &error() const { return error_; }
    int port() const { return port_; }
    std::string Log() const; // the CONNECT requests it saw
    void Stop() { process_.reset(); }
    // Starts again on the same port, after a Stop() or a kill.
    bool Start();
    int pid() const { return process_ ? process_->pid() : -1; }

private:
    TempDir dir_;
    std::string program_;
    int port_ = 0;
    std::unique_ptr<ChildProcess> process_;
    std::string error_;
};

// dante-server as a SOCKS 4 and SOCKS 5 proxy without authentication.
class Dante {
public:
    Dante();
    bool ok() const { return error_.empty(); }
    const std::string &error() const { return error_; }
    int port() const { return port_; }
    std::string Log() const; // one "pass" line per relayed connection
    void Stop() { process_.reset(); }

private:
    TempDir dir_;
    int port_ = 0;
    std::unique_ptr<ChildProcess> process_;
    std::string error_;
};

} // namespace testsupport
