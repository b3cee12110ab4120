/*
 * Runs a real devserver for a test and keeps what a restart needs. The constructor adds each
 * account by running the program once against the private root, then Start() launches the server
 * and learns its ports from its output. Those ports, the root and the arguments outlive the
 * process, so Stop() followed by Start() brings the server back in the same place. Failures are
 * left in error, which ok() reads.
 */
#include "running_devserver.h"

#include <algorithm>
#include <cstdlib>

using namespace std::chrono_literals;

namespace testsupport {

RunningDevServer::RunningDevServer(const std::vector<TestAccount> &accounts,
                                   std::vector<std::string> extraArgs)
    : extraArgs_(std::move(extraArgs)) {
    const std::string program = ProgramPath("devserver");
    for (const auto &account : accounts) {
        std::vector<std::string> argv{program, "--root", root().string(), "--add-account", account.name};
        if (account.quotaKb) {
            argv.push_back("--quota-kb");
            argv.push_back(std::to_string(*account.quotaKb));
        }
        if (!account.mail.empty()) {
            argv.push_back("--mail");
            argv.push_back(account.mail);
        }
        // The password goes in on standard input, not in argv. A failed add returns before
        // Start(), so process_ stays null and process() must not be used.
        const auto result = RunProgram(argv, 30s, {}, account.password + "\n");
        if (result.status != 0) {
            error = "--add-account failed: " + result.err;
            return;
        }
    }
    Start();
}

// The number after `prefix` in `text`, or 0.
static int PortAfter(const std::string &text, const std::string &prefix) {
    const auto at = text.find(prefix);
    // atoi stops at the first character that is no digit, so "40123\n" after the prefix gives
    // 40123.
    return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + prefix.size());
}

// The first start asks for port 0 and reads the bound ports from the server's output, so no
// other process can take a port between choosing and binding it; restarts keep those ports.
bool RunningDevServer::Start() {
    error.clear();
    std::vector<std::string> argv{ProgramPath("devserver"), "--root", root().string(),
                                  "--listen", "127.0.0.1:" + std::to_string(port_)};
    argv.insert(argv.end(), extraArgs_.begin(), extraArgs_.end());
    // The new process starts before the assignment destroys an old one, so Stop() must come first
    // or both would want the same port.
    process_ = std::make_unique<ChildProcess>(argv);
    if (!process_->WaitForOutput("listening on", 60s)) {
        error = "devserver did not start: " + process_->Stderr() + process_->Stdout();
        return false;
    }
    const std::string output = process_->Stdout();
    port_ = PortAfter(output, "listening on 127.0.0.1:");
    const auto portal = std::find(extraArgs_.begin(), extraArgs_.end(), "--portal");
    if (portal != extraArgs_.end() && portal + 1 != extraArgs_.end()) {
        portalPort_ = PortAfter(output, "portal on http://127.0.0.1:");
        // Written back into the saved arguments: port 0 becomes, say, 41003, and the next Start()
        // asks for that port.
        portal[1] = "127.0.0.1:" + std::to_string(portalPort_);
    }
    if (port_ == 0)
        error = "devserver printed no port: " + output;
    return ok();
}

void RunningDevServer::Stop() { process_.reset(); }

void RunningDevServer::SetAccountKey(const std::string &account, const std::string &key,
                                     const std::string &value) {
    const auto file = root() / "accounts.ini";
    std::string text = ReadFile(file);
    const std::string header = "[" + account + "]\n";
    const auto at = text.find(header);
    if (at == std::string::npos)
        return;
    // For the last section find() gives npos, the largest value, so min picks the end of the text.
    const auto sectionEnd = std::min(text.find("\n[", at + 1), text.size());
    const auto existing = text.find("\n" + key + "=", at);
    if (existing != std::string::npos && existing < sectionEnd)
        text.erase(existing + 1, text.find('\n', existing + 1) - existing);
    text.insert(at + header.size(), key + " = " + value + "\n");
    WriteFile(file, text);
}

void RunningDevServer::Restart() {
    Stop();
    Start();
}

} // namespace testsupport
