/*
 * Gives tests private folders, child processes and raw TCP connections on plain POSIX calls. A
 * ChildProcess sends its output to files in a TempDir of its own, and Stdout(), Stderr() and
 * WaitForOutput() reread those files, so there is no pipe to drain. running() is where an exited
 * child is reaped and its status stored; Wait(), Terminate() and RunProgram() build on it.
 * TcpClient holds one descriptor, with -1 meaning not connected, and its timed reads call poll()
 * before recv().
 */
#include "test_support.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <poll.h>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace testsupport {

namespace fs = std::filesystem;
using namespace std::chrono;

TempDir::TempDir() {
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/quorix-test-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable buffer, and it creates
    // the folder for its owner alone.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

int FreeLoopbackPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        if (fd >= 0)
            close(fd);
        throw std::runtime_error("no free loopback port");
    }
    close(fd);
    return ntohs(addr.sin_port);
}

static fs::path EnvPath(const char *name, const fs::path &fallback) {
    const char *value = std::getenv(name);
    return value && *value ? fs::path(value) : fallback;
}

// Tests and benchmarks are built beside the programs they start, so they find them without
// being told wherever they are started from.
fs::path BinDir() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    // The variable wins when set and not empty; otherwise a test at /build/tests/run gives
    // /build/tests, and an unreadable link gives the current folder.
    return EnvPath("QUORIX_BIN_DIR", error ? fs::current_path() : self.parent_path());
}
fs::path SourceDir() { return EnvPath("QUORIX_SOURCE_DIR", fs::current_path()); }

std::optional<std::string> FindProgram(const std::string &name) {
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    path += ":/usr/sbin:/sbin:/usr/local/sbin";
    std::stringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        fs::path candidate = fs::path(dir) / name;
        if (!dir.empty() && access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return std::nullopt;
}

std::string ProgramPath(const std::string &name) {
    fs::path built = BinDir() / name;
    if (fs::exists(built))
        return built.string();
    // With no match the bare name is returned, so a missing program shows up when it is started,
    // normally as exit status 127 from ChildProcess.
    return FindProgram(name).value_or(name);
}

void WriteFile(const fs::path &path, const std::string &content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFile(const fs::path &path) {
    // A file that cannot be opened reads as empty. Stdout() and Stderr() rely on this while the
    // child has not created its files yet.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Sha256OfFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
    std::vector<char> buffer(1 << 16);
    // The last read comes up short and sets the fail state, but gcount() still holds its bytes:
    // 70000 bytes are hashed as 65536 and then 4464.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        EVP_DigestUpdate(ctx, buffer.data(), static_cast<size_t>(in.gcount()));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx, digest, &length);
    EVP_MD_CTX_free(ctx);
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned i = 0; i < length; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text;
}

std::string RandomBytes(std::size_t count, unsigned seed) {
    std::mt19937 gen(seed);
    std::string bytes(count, '\0');
    for (auto &c : bytes)
        c = static_cast<char>(gen() & 0xFF);
    return bytes;
}

ChildProcess::ChildProcess(std::vector<std::string> argv, std::map<std::string, std::string> extraEnv,
                           std::optional<fs::path> workDir, std::optional<std::string> input) {
    std::vector<std::string> envStrings;
    // An inherited variable that extraEnv also names is left out, so the child sees only the new
    // value.
    for (char **e = environ; *e; ++e) {
        std::string entry = *e;
        auto key = entry.substr(0, entry.find('='));
        if (!extraEnv.count(key))
            envStrings.push_back(entry);
    }
    for (auto &[k, v] : extraEnv)
        envStrings.push_back(k + "=" + v);
    // These arrays point into envStrings and argv, which must stay unchanged until exec. They are
    // built before fork() because another thread may hold the allocator's lock at that moment, and
    // the child could then not allocate.
    std::vector<char *> envp, args;
    for (auto &s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    for (auto &a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    const std::string outPath = (logs_.path() / "stdout").string();
    const std::string errPath = (logs_.path() / "stderr").string();
    std::string inPath = "/dev/null";
    if (input) {
        inPath = (logs_.path() / "stdin").string();
        WriteFile(inPath, *input);
    }

    const pid_t owner = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        setpgid(0, 0); // its own group, so its helpers die with it
        // A test that aborts, crashes or is killed at its time-out takes the child with it
        // (the signal comes when the thread that started the child ends).
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl() took effect, no signal would come; a changed parent id
        // shows that case.
        if (getppid() != owner)
            _exit(125);
        int in = open(inPath.c_str(), O_RDONLY);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (workDir && chdir(workDir->c_str()) != 0)
            _exit(126);
        // exec returns only on failure. The codes 125, 126 and 127 reach the parent as an ordinary
        // exit status, so a missing program does not throw.
        execvpe(args[0], args.data(), envp.data());
        _exit(127);
    }
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
}

ChildProcess::~ChildProcess() { Terminate(); }

bool ChildProcess::running() {
    // waitpid can collect a child only once. After that the stored status answers, and the pid,
    // which the system may reuse, is not touched again.
    if (status_ || pid_ <= 0)
        return false;
    int st = 0;
    if (waitpid(pid_, &st, WNOHANG) == pid_) {
        // Exit code 3 is stored as 3, death by SIGKILL (9) as 137.
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        return false;
    }
    return true;
}

std::optional<int> ChildProcess::Wait(milliseconds limit) {
    WaitUntil([&] { return !running(); }, limit);
    return status_;
}

void ChildProcess::Terminate() {
    if (!running())
        return;
    // The group signal reaches helpers the child started. The second one covers a child that has
    // not yet reached setpgid(), when no such group exists.
    kill(-pid_, SIGTERM);
    kill(pid_, SIGTERM);
    if (!Wait(seconds(5))) {
        kill(-pid_, SIGKILL);
        kill(pid_, SIGKILL);
        Wait(seconds(5));
    }
}

std::string ChildProcess::Stdout() const { return ReadFile(logs_.path() / "stdout"); }
std::string ChildProcess::Stderr() const { return ReadFile(logs_.path() / "stderr"); }

bool ChildProcess::WaitForOutput(const std::string &text, milliseconds limit) {
    // An exited child ends the polling early. The second look at the files then decides, so text
    // written just before the exit still counts.
    return WaitUntil(
        [&] {
            return Stdout().find(text) != std::string::npos || Stderr().find(text) != std::string::npos ||
                   !running();
        },
        limit) &&
           (Stdout().find(text) != std::string::npos || Stderr().find(text) != std::string::npos);
}

std::optional<std::string> ReadAsAnotherUser(int port, milliseconds limit) {
    constexpr uid_t kNobody = 65534;
    int channel[2];
    if (geteuid() != 0 || pipe(channel) != 0)
        return std::nullopt;
    // Root cannot be regained after the user change, so a child makes it and sends what it reads
    // back through the pipe.
    const pid_t child = fork();
    if (child == 0) {
        // Only async-signal-safe calls from here on: the test may be running threads.
        close(channel[0]);
        // Groups go before the user id, because after setuid() the process has no right to change
        // them.
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
            _exit(2);
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            _exit(3);
        char buffer[4096];
        for (;;) {
            pollfd entry{fd, POLLIN, 0};
            if (poll(&entry, 1, static_cast<int>(limit.count())) <= 0)
                break;
            const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0 || write(channel[1], buffer, static_cast<std::size_t>(got)) != got)
                break;
        }
        _exit(0);
    }
    // While the parent holds a write end, read() below would not see the end of the data when the
    // child exits.
    close(channel[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; child > 0 && (got = read(channel[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    close(channel[0]);
    int status = 0;
    // A child that failed to switch user (2) or to connect (3) gives nothing, unlike a peer that
    // sent no bytes, which gives an empty string.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return text;
}

RunResult RunProgram(std::vector<std::string> argv, milliseconds limit, std::map<std::string, std::string> extraEnv,
                     std::optional<std::string> input) {
    ChildProcess child(std::move(argv), std::move(extraEnv), std::nullopt, std::move(input));
    RunResult result;
    auto status = child.Wait(limit);
    // status stays empty even though Terminate() reaps the child, so a timed-out run reports -1
    // together with the output made so far.
    if (!status)
        child.Terminate();
    result.status = status.value_or(-1);
    result.out = child.Stdout();
    result.err = child.Stderr();
    return result;
}

TcpClient::TcpClient(int port, const std::string &host, const std::string &source) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    if (!source.empty()) {
        sockaddr_in from{};
        from.sin_family = AF_INET;
        // The port in from stays 0, so the system picks one; a malformed source leaves the client
        // unconnected.
        if (inet_pton(AF_INET, source.c_str(), &from.sin_addr) != 1 ||
            bind(fd_, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0) {
            Close();
            return;
        }
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, host.c_str(), &addr.sin_addr);
    if (connect(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
        Close();
}

TcpClient::~TcpClient() { Close(); }

void TcpClient::Close() {
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
}

bool TcpClient::Send(const std::string &bytes) {
    size_t sent = 0;
    while (fd_ >= 0 && sent < bytes.size()) {
        // send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error instead of a SIGPIPE, which by default would end the test.
        ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return fd_ >= 0;
}

std::string TcpClient::ReadSome(milliseconds limit, std::size_t max) {
    if (fd_ < 0)
        return {};
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(limit.count())) <= 0)
        return {};
    std::string data(max, '\0');
    ssize_t n = recv(fd_, data.data(), max, 0);
    // Close and error shrink the buffer to nothing, so the caller sees the same empty string as on
    // a time-out.
    data.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return data;
}

std::string TcpClient::ReadUntil(const std::string &text, milliseconds limit) {
    std::string all;
    const auto end = steady_clock::now() + limit;
    // The whole text is searched each time, so a match split over two reads is found. Bytes that
    // came after it in the same read are returned too.
    while (fd_ >= 0 && all.find(text) == std::string::npos) {
        // The deadline is fixed once and each poll gets what is left: with a limit of 1000 ms and
        // 300 used, 700 remain.
        auto left = duration_cast<milliseconds>(end - steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[65536];
        ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        all.append(buffer, static_cast<size_t>(n));
    }
    return all;
}

std::string TcpClient::ReadToEnd(milliseconds limit) {
    // Searches for bytes that a peer is not expected to send. The NUL is added as a counted string
    // because a plain literal would end at it.
    return ReadUntil(std::string(1, '\0') + "\x01never\x02", limit);
}

bool TcpClient::WaitClosed(milliseconds limit) {
    const auto end = steady_clock::now() + limit;
    while (fd_ >= 0) {
        auto left = duration_cast<milliseconds>(end - steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char buffer[4096];
        ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
        // Data that arrived before is thrown away. A reset counts as closed, like an orderly end;
        // fd_ itself stays open until Close().
        if (n <= 0)
            return true;
    }
    return true;
}

} // namespace testsupport
