#include "running_stack.h"

using namespace std::chrono_literals;

namespace testsupport {

RunningStack::RunningStack(bool withRelay, std::vector<std::string> relayExtraArgs) {
    const std::string devserver = ProgramPath("devserver");
    auto added = RunProgram({devserver, "--root", root.path().string(), "--add-account", kUser, kPassword}, 30s);
    if (added.status != 0) {
        error = "devserver --add-account failed: " + added.err;
        return;
    }
    std::filesystem::create_directories(Home());
    serverPort = FreeLoopbackPort();
    server = std::make_unique<ChildProcess>(std::vector<std::string>{
        devserver, "--root", root.path().string(), "--listen", ServerAddress()});
    if (!server->WaitForOutput("listening on", 20s)) {
        error = "devserver did not start: " + server->Stderr() + server->Stdout();
        return;
    }
    if (!withRelay)
        return;
    relayPort = FreeLoopbackPort();
    std::vector<std::string> args{ProgramPath("Quorix_net"), ServerAddress(), "-p", std::to_string(relayPort)};
    args.insert(args.end(), relayExtraArgs.begin(), relayExtraArgs.end());
    relay = std::make_unique<ChildProcess>(args);
    if (!WaitUntil([&] { return TcpClient(relayPort).connected() || !relay->running(); }, 20s) ||
        !relay->running())
        error = "relay did not start: " + relay->Stderr();
}

} // namespace testsupport
