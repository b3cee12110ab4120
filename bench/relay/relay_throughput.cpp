// Download and upload of a large file through the relay and the reference server, set
// against two references measured in the same run: RC4 over the same bytes in memory on
// one core, and a plain copy over a loopback TCP connection. Also prints the time from
// connect to greeting beyond the relay's one-second wait, and the relay's memory per
// idle session.

#include "ftp_probe.h"
#include "relay/link/link_cipher.h"
#include "running_stack.h"

#include <arpa/inet.h>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace testsupport;
using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

constexpr std::size_t kMiB = 1 << 20;

double Seconds(steady_clock::duration d) {
    return duration<double>(d).count();
}

// Encrypts one 4 KiB buffer in place again and again, so memory traffic stays in the cache and the
// cipher sets the pace. Key setup is outside the clock. The byte count should be a multiple of
// 4096, as whole MiB are: 256 MiB makes 65,536 passes.
double Rc4MiBPerSecond(std::size_t bytes) {
    std::vector<std::uint8_t> buffer(4096, 0x5A);
    const std::uint8_t key[32] = {1, 2, 3};
    LinkCipher cipher(key);
    const auto start = steady_clock::now();
    for (std::size_t done = 0; done < bytes; done += buffer.size())
        cipher.ApplyInPlace(buffer);
    return static_cast<double>(bytes) / kMiB / Seconds(steady_clock::now() - start);
}

double LoopbackCopyMiBPerSecond(std::size_t bytes) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The port in addr is still zero, so the system picks a free one; getsockname then writes it
    // back into addr for the reader to connect to.
    bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len);
    listen(listener, 1);
    // Sending needs its own thread: once the socket buffers fill, send blocks until the other side
    // reads. The socket already listens, so the reader may connect before accept is reached.
    std::thread sender([&] {
        int fd = accept(listener, nullptr, nullptr);
        std::vector<char> chunk(4096, 'x');
        for (std::size_t sent = 0; sent < bytes;) {
            // send may take fewer bytes than offered, so the count advances by what it returned,
            // and the last chunk is cut to what remains. MSG_NOSIGNAL turns a vanished reader into
            // an error return instead of a SIGPIPE that ends the benchmark.
            ssize_t n = send(fd, chunk.data(), std::min(chunk.size(), bytes - sent), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<std::size_t>(n);
        }
        // Closing is what ends the transfer: the reader's recv returns 0 and its loop stops.
        close(fd);
    });
    const auto start = steady_clock::now();
    TcpClient reader(ntohs(addr.sin_port));
    std::size_t got = 0;
    char buffer[4096];
    for (ssize_t n; (n = recv(reader.fd(), buffer, sizeof buffer, 0)) > 0;)
        got += static_cast<std::size_t>(n);
    const double seconds = Seconds(steady_clock::now() - start);
    // The thread uses this function's locals by reference, so it has to finish before the listener
    // is closed and they go out of scope.
    sender.join();
    close(listener);
    // Counts the bytes that arrived, not those asked for, so a transfer cut short does not inflate
    // the rate.
    return static_cast<double>(got) / kMiB / seconds;
}

// User and system CPU time a process has used so far.
double CpuSeconds(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The second field is the program's name in parentheses and may itself contain spaces or
    // parentheses. Cutting after the last ')' and its space makes the next field read number 3,
    // which is where the loop starts counting.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    // Fields 14 and 15 are user and system time in clock ticks. With 100 ticks a second, 150 and
    // 50 give 2.0 s, in steps of 10 ms.
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15)
            ticks += std::stod(field);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long RssKiB(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

} // namespace

int main(int argc, char **argv) {
    const std::size_t mib = argc > 1 ? std::stoul(argv[1]) : 256;
    const std::size_t bytes = mib * kMiB;
    RunningStack stack;
    if (!stack.ok()) {
        std::fprintf(stderr, "%s\n", stack.error.c_str());
        return 1;
    }
    {
        // The inner block closes the stream, and so flushes it, before anything downloads the
        // file.
        std::ofstream big(stack.Home() / "big.bin", std::ios::binary);
        std::vector<char> chunk(kMiB, 'd');
        for (std::size_t i = 0; i < mib; ++i)
            big.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }

    const double rc4 = Rc4MiBPerSecond(bytes);
    const double loopback = LoopbackCopyMiBPerSecond(bytes);

    // The relay makes the next session's key while it waits: give it time, as a user would.
    std::this_thread::sleep_for(1s);
    const auto connectStart = steady_clock::now();
    TcpClient greetingProbe(stack.relayPort);
    const std::string greeting = greetingProbe.ReadUntil("\r\n", 10s);
    // Takes off the relay's fixed one-second wait: a greeting after 1,012 ms is reported as 12 ms.
    const double greetingMs = Seconds(steady_clock::now() - connectStart) * 1000.0 - 1000.0;
    greetingProbe.Close();
    std::this_thread::sleep_for(500ms);

    FtpProbe ftp(stack.relayPort);

    if (!ftp.SignIn(RunningStack::kUser, RunningStack::kPassword)) {
        std::fprintf(stderr, "sign-in through the relay failed\n");
        return 1;
    }
    const int relayPid = stack.relay->process().pid();
    const double relayCpuBefore = CpuSeconds(relayPid);
    const double down = ftp.Download("big.bin", bytes);
    const double relayCpuDown = CpuSeconds(relayPid) - relayCpuBefore;
    const double up = ftp.Upload("up.bin", bytes);
    // CpuSeconds counts from the start of the process, so the upload's share is what remains after
    // the earlier time and the download's. Readings of 1.0, 3.0 and 6.0 s give 2.0 s down and 3.0
    // s up.
    const double relayCpuUp = CpuSeconds(relayPid) - relayCpuBefore - relayCpuDown;
    // Failure is negative; zero is refused as well because both times are divisors just below.
    if (down <= 0 || up <= 0) {
        std::fprintf(stderr, "transfer failed (download %.3f s, upload %.3f s)\n", down, up);
        return 1;
    }
    const double downRate = static_cast<double>(mib) / down;
    const double upRate = static_cast<double>(mib) / up;

    constexpr int kIdleSessions = 40;
    // Read after the transfers, so memory the relay still holds from them is in the base and not
    // charged to the idle sessions.
    const long before = RssKiB(stack.relay->process().pid());
    std::vector<std::unique_ptr<FtpProbe>> idle;
    // All sessions connect before the first one signs in, so their one-second greeting waits can
    // overlap instead of adding up to 40 s.
    for (int i = 0; i < kIdleSessions; ++i)
        idle.push_back(std::make_unique<FtpProbe>(stack.relayPort));
    for (auto &session : idle)
        session->SignIn(RunningStack::kUser, RunningStack::kPassword);
    // The probes in idle are still open here; the reading has to come before they are destroyed.
    const long after = RssKiB(stack.relay->process().pid());

    std::printf("transfer size                 %zu MiB\n", mib);
    std::printf("RC4, one core                 %8.1f MiB/s\n", rc4);
    std::printf("plain loopback copy           %8.1f MiB/s\n", loopback);
    std::printf("download through relay        %8.1f MiB/s  = %.2f of RC4, %.2f of loopback\n", downRate,
                downRate / rc4, downRate / loopback);
    std::printf("upload through relay          %8.1f MiB/s  = %.2f of RC4, %.2f of loopback\n", upRate,
                upRate / rc4, upRate / loopback);
    // The reference server encrypts on the same two cores; what the relay itself costs
    // shows as the rate it would reach with one core to itself.
    std::printf("relay alone, download        %8.1f MiB/s of its CPU = %.2f of RC4\n", mib / relayCpuDown,
                mib / relayCpuDown / rc4);
    // Divides by CPU seconds, not elapsed time: 256 MiB for 2 s of the relay's CPU is 128 MiB/s,
    // however long the transfer took.
    std::printf("relay alone, upload          %8.1f MiB/s of its CPU = %.2f of RC4\n", mib / relayCpuUp,
                mib / relayCpuUp / rc4);
    std::printf("greeting beyond the 1 s wait  %8.1f ms%s\n", greetingMs,
                greeting.rfind("220 ", 0) == 0 ? "" : "  (no greeting!)");
    std::printf("relay memory per idle session %8.1f KiB (%d signed-in sessions)\n",
                static_cast<double>(after - before) / kIdleSessions, kIdleSessions);
    // Uses the elapsed-time rates, and both directions must pass: with RC4 at 500 MiB/s each needs
    // 300. A missed target changes only the printed word, not the exit status.
    std::printf("target: download and upload >= 0.60 of RC4: %s\n",
                downRate / rc4 >= 0.6 && upRate / rc4 >= 0.6 ? "met" : "NOT met");
    return 0;
}
