#pragma once

// The real devserver program on a free loopback port with a private storage root.

#include "test_support.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct TestAccount {
    std::string name;
    std::string password;
    std::optional<std::uint64_t> quotaKb = std::nullopt;
    std::string mail = {};
};

class RunningDevServer {
public:
    // Adds the accounts with --add-account, then starts the server (with --demo and
    // more arguments when asked). Check ok() before use. Give a portal as
    // {"--portal", "127.0.0.1:0"} and read its port from portalPort().
    explicit RunningDevServer(const std::vector<TestAccount> &accounts,
                              std::vector<std::string> extraArgs = {});

    bool ok() const { return error.empty(); }
    int port() const { return port_; }
    int portalPort() const { return portalPort_; }
    const std::filesystem::path &root() const { return root_.path(); }
    std::filesystem::path Home(const std::string &account) const { return root_.path() / account; }
    ChildProcess &process() { return *process_; }

    // Appends "key = value" to an account's section of accounts.ini; takes effect at
    // the next start (Restart()).
    void SetAccountKey(const std::string &account, const std::string &key, const std::string &value);
    void Restart();
    // Stop and start again on the same port, so a relay in front of it keeps working.
    void Stop();
    bool Start();

    std::string error;

private:

    TempDir root_;
    std::vector<std::string> extraArgs_;
    int port_ = 0;
    int portalPort_ = 0;
    std::unique_ptr<ChildProcess> process_;
};

} // namespace testsupport
