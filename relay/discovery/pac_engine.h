#pragma once

#include "relay/discovery/pac_resolver.h"
#include "relay/discovery/pac_script_text.h"
#include "relay/discovery/pac_time.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

// The JavaScript engine that runs proxy auto-configuration scripts. This header does
// not pull in the engine's own headers.

// Starts the engine for the whole process and shuts it down when it goes out of scope.
// The relay's main holds one for its whole life; the engine cannot be started again
// after shutdown. A second guard while one is alive does nothing.
class PacEngineGuard {
public:
    PacEngineGuard();
    ~PacEngineGuard();
    PacEngineGuard(const PacEngineGuard &) = delete;
    PacEngineGuard &operator=(const PacEngineGuard &) = delete;
    bool started() const;

private:
    bool owner_ = false;
};

// What the script's helpers consult.
struct PacServices {
    HostResolver &resolver;
    const PacClock &clock;
};

struct PacRunLimits {
    // The engine needs several hundred KiB for itself; a few MiB leave room for scripts
    // with thousands of rules.
    std::size_t heapBytes = 8u << 20;
    // A script still running after this is stopped and counts as failed.
    std::chrono::milliseconds timeLimit{3000};
};

// Runs the program in a fresh engine context: helpers are compiled as globals, then the
// entry is called with ("https://" + serverHost, serverHost). The answer converted to
// text; nothing when the engine is not started, the program has no entry, or compiling
// or running fails (syntax error, exception, out of memory, time limit).
std::optional<std::string> RunPacProgram(const PacProgram &program, const std::string &serverHost,
                                         const PacServices &services, const PacRunLimits &limits = {});
