#pragma once

// Shared pieces of the proxy discovery tests: a fixed clock, a resolver answering from
// a table, the script engine for the whole test program and a loopback web server that
// serves one canned reply.

#include "relay/discovery/pac_engine.h"
#include "relay/discovery/pac_resolver.h"
#include "relay/discovery/pac_time.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pactest {

class FixedClock final : public PacClock {
public:
    FixedClock(PacTime local, PacTime utc) : local_(local), utc_(utc) {}
    std::optional<PacTime> Now(bool utc) const override { return utc ? utc_ : local_; }

private:
    PacTime local_;
    PacTime utc_;
};

class TableResolver final : public HostResolver {
public:
    explicit TableResolver(std::map<std::string, std::string> names = {}, std::string localName = "")
        : names_(std::move(names)), localName_(std::move(localName)) {}
    std::optional<std::uint32_t> LookupIPv4(const std::string &name) override;
    std::optional<std::string> LocalHostName() override;
    // The names that were looked up, in order.
    std::vector<std::string> lookups;

private:
    std::map<std::string, std::string> names_;
    std::string localName_;
};

// Starts the script engine once for the test program (register from main or a static).
void UseScriptEngine();

// Accepts connections on a free loopback port; each gets `reply` after its request
// (or nothing at all when `silent`) and is then closed.
class ScriptServer {
public:
    explicit ScriptServer(std::string reply, bool silent = false);
    ~ScriptServer();
    ScriptServer(const ScriptServer &) = delete;
    ScriptServer &operator=(const ScriptServer &) = delete;
    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    std::vector<std::string> requests() const;

private:
    void Serve();

    std::string reply_;
    bool silent_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

} // namespace pactest
