#pragma once

// Small POSIX helpers shared by the test executables: private folders, free loopback
// ports and real child processes (the relay, the reference server, proxies, FTP clients)
// that are always stopped when their owner goes out of scope.

#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// A fresh private folder under $TMPDIR, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::filesystem::path &path() const { return path_; }
    std::filesystem::path operator/(const std::string &name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// A TCP port on 127.0.0.1 that was free a moment ago (bound to port 0, then released).
int FreeLoopbackPort();

// The folder of the built programs (QUORIX_BIN_DIR, set by CTest) and of the sources.
std::filesystem::path BinDir();
std::filesystem::path SourceDir();
std::string ProgramPath(const std::string &name); // built program, or one found on PATH

// Whether a program is found on PATH (or /usr/sbin, where daemons live).
std::optional<std::string> FindProgram(const std::string &name);

void WriteFile(const std::filesystem::path &path, const std::string &content);
std::string ReadFile(const std::filesystem::path &path);
std::string Sha256OfFile(const std::filesystem::path &path);
std::string RandomBytes(std::size_t count, unsigned seed);

// One child process with its standard output and error captured to files in a folder of
// its own. The destructor terminates it (SIGTERM, then SIGKILL) and reaps it.
class ChildProcess {
public:
    // `input` is what the child reads on standard input (nothing: /dev/null).
    ChildProcess(std::vector<std::string> argv, std::map<std::string, std::string> extraEnv = {},
                 std::optional<std::filesystem::path> workDir = std::nullopt,
                 std::optional<std::string> input = std::nullopt);
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    int pid() const { return pid_; }
    bool running();
    // Waits for the exit; the exit status (or 128 + signal), nothing on time-out.
    std::optional<int> Wait(std::chrono::milliseconds limit);
    void Terminate();

    std::string Stdout() const;
    std::string Stderr() const;
    // Waits until standard output or error contains `text`; false on time-out or exit.
    bool WaitForOutput(const std::string &text, std::chrono::milliseconds limit);

private:
    int pid_ = -1;
    std::optional<int> status_;
    TempDir logs_;
};

// Runs a program to its end with a time limit; exit status and captured output.
struct RunResult {
    int status = -1; // -1 when it had to be killed at the limit
    std::string out;
    std::string err;
};
// Connects to 127.0.0.1:`port` as another local user (nobody) and returns what arrives
// until the peer closes or the limit passes. Nothing when this process cannot act as
// another user (it is not root).
std::optional<std::string> ReadAsAnotherUser(int port, std::chrono::milliseconds limit);

RunResult RunProgram(std::vector<std::string> argv, std::chrono::milliseconds limit = std::chrono::seconds(60),
              std::map<std::string, std::string> extraEnv = {}, std::optional<std::string> input = std::nullopt);

// Plain blocking loopback TCP client for tests that speak a protocol by hand.
class TcpClient {
public:
    // `source`: the local address to connect from (any of 127/8), or the system's choice.
    explicit TcpClient(int port, const std::string &host = "127.0.0.1", const std::string &source = {});
    ~TcpClient();
    TcpClient(const TcpClient &) = delete;
    TcpClient &operator=(const TcpClient &) = delete;
    bool connected() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    bool Send(const std::string &bytes);
    // Reads what arrives within the limit, at most `max` bytes; empty on time-out or close.
    std::string ReadSome(std::chrono::milliseconds limit, std::size_t max = 65536);
    // Reads until `text` appears in what was read, the peer closes, or the limit passes.
    std::string ReadUntil(const std::string &text, std::chrono::milliseconds limit);
    // Reads until the peer closes or the limit passes.
    std::string ReadToEnd(std::chrono::milliseconds limit);
    // True when the peer closed the connection within the limit.
    bool WaitClosed(std::chrono::milliseconds limit);
    void Close();

private:
    int fd_ = -1;
};

// Polls `condition` every `interval` (20 ms unless told) until it holds or the limit passes.
// A condition that starts programs to look takes a longer interval: polled every 20 ms it
// takes the processor from the program it waits for.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds limit,
               std::chrono::milliseconds interval = std::chrono::milliseconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(interval);
    const struct timespec pause{static_cast<time_t>(seconds.count()),
                                static_cast<long>((interval - seconds).count() * 1'000'000)};
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        nanosleep(&pause, nullptr);
    }
    return condition();
}

} // namespace testsupport
