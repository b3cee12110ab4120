#include "running_relay.h"

using namespace std::chrono_literals;

namespace testsupport {

RunningRelay::RunningRelay(std::string serverAddress, std::vector<std::string> extraArgs,
                           std::map<std::string, std::string> extraEnv)
    : serverAddress_(std::move(serverAddress)), extraArgs_(std::move(extraArgs)),
      extraEnv_(std::move(extraEnv)), port_(FreeLoopbackPort()) {
    // Another test may bind the chosen port before the relay does; the relay then ends at
    // once, and a fresh port is tried.
    for (int attempt = 0; attempt < 3 && !Start() && !process_->running(); ++attempt)
        port_ = FreeLoopbackPort();
}

bool RunningRelay::Start() {
    std::vector<std::string> argv{ProgramPath("Quorix_net"), serverAddress_, "-p", std::to_string(port_)};
    argv.insert(argv.end(), extraArgs_.begin(), extraArgs_.end());
    process_ = std::make_unique<ChildProcess>(argv, extraEnv_);
    // A probe connection is a session of its own. It closes without a word, and the relay
    // still opens a link to the server for it before the session ends: a server behind the
    // relay may see that link late, after the first real session's.
    if (!WaitUntil([&] { return TcpClient(port_).connected() || !process_->running(); }, 20s) ||
        !process_->running()) {
        error = "relay did not start: " + process_->Stderr();
        return false;
    }
    error.clear();
    return true;
}

void RunningRelay::Stop() {
    process_.reset();
}

} // namespace testsupport
