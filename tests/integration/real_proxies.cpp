/*
 * Writes a configuration for tinyproxy or danted into the object's temporary folder, runs the
 * program on a free loopback port and waits until that port accepts a connection. A failure is
 * kept as text in error_, which ok() reads, so callers check ok() before using the port. Tinyproxy
 * keeps its program path, port and configuration file so that Start() can run it again.
 */
#include "real_proxies.h"

using namespace std::chrono_literals;

namespace testsupport {

namespace {

// A process that ends early stops the wait at once instead of using up the 15 s; the second
// running() check then turns that into false.
bool WaitListening(int port, ChildProcess &process) {
    return WaitUntil([&] { return TcpClient(port).connected() || !process.running(); }, 15s) && process.running();
}

} // namespace

Tinyproxy::Tinyproxy(Options options) {
    const auto program = FindProgram("tinyproxy");
    if (!program) {
        error_ = "tinyproxy is not installed";
        return;
    }
    port_ = FreeLoopbackPort();
    std::string conf = "Port " + std::to_string(port_) + "\nListen 127.0.0.1\nTimeout 60\n" +
                       "LogFile \"" + (dir_ / "tinyproxy.log").string() + "\"\nLogLevel Connect\n" +
                       "MaxClients 50\nAllow 127.0.0.1\n" + "PidFile \"" + (dir_ / "tinyproxy.pid").string() +
                       "\"\n";
    if (options.user)
        conf += "BasicAuth " + *options.user + " " + options.password + "\n";
    if (options.onlyPort)
        conf += "ConnectPort " + std::to_string(*options.onlyPort) + "\n";
    WriteFile(dir_ / "tinyproxy.conf", conf);
    program_ = *program;
    Start();
}

bool Tinyproxy::Start() {
    // The old process goes first: assigning over it would start the new one while the old still
    // held the port.
    process_.reset();
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{program_, "-d", "-c", (dir_ / "tinyproxy.conf").string()});
    error_.clear();
    if (!WaitListening(port_, *process_))
        error_ = "tinyproxy did not start: " + process_->Stderr() + Log();
    return error_.empty();
}

std::string Tinyproxy::Log() const { return ReadFile(dir_ / "tinyproxy.log"); }

Dante::Dante() {
    const auto program = FindProgram("danted");
    if (!program) {
        error_ = "danted is not installed";
        return;
    }
    port_ = FreeLoopbackPort();
    // The "log: connect" in the socks rule produces the "pass" lines that tests look for in Log().
    const std::string conf = "logoutput: " + (dir_ / "danted.log").string() + "\n" +
                             "internal: 127.0.0.1 port = " + std::to_string(port_) + "\n" +
                             "external: 127.0.0.1\n"
                             "socksmethod: none\nclientmethod: none\n"
                             "user.privileged: root\nuser.unprivileged: nobody\n"
                             "client pass {\n  from: 127.0.0.0/8 to: 0.0.0.0/0\n}\n"
                             "socks pass {\n  from: 127.0.0.0/8 to: 0.0.0.0/0 command: connect\n  log: connect\n}\n";
    WriteFile(dir_ / "danted.conf", conf);
    process_ = std::make_unique<ChildProcess>(std::vector<std::string>{
        *program, "-f", (dir_ / "danted.conf").string(), "-p", (dir_ / "danted.pid").string()});
    if (!WaitListening(port_, *process_))
        error_ = "danted did not start: " + process_->Stderr() + Log();
}

std::string Dante::Log() const { return ReadFile(dir_ / "danted.log"); }

} // namespace testsupport
