// The relay under load, with the real relay, the reference server and a real FTP client:
// 100 sessions at once each upload and download 10 MiB (every byte compared), then signed-in
// sessions fill the relay's cap of 256 and one more is refused. The relay's peak memory and
// threads are sampled throughout; the figures are printed.

#include "running_devserver.h"
#include "running_relay.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iostream>
#include <thread>

using namespace testsupport;
using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

constexpr int kTransferSessions = 100;
constexpr std::size_t kFileSize = 10 << 20;
// Session i uploads content i % 10, so session 37 sends source-7. Sharing keeps 100 MiB of
// originals in memory instead of 1000 MiB.
constexpr int kDistinctContents = 10;
// The relay is started without extra arguments, so this has to match its default for the last
// connection to be the one refused.
constexpr int kSessionCap = 256; // the relay's default
const std::string kUser = "loader";
const std::string kPassword = "load-pass";

// A value of /proc/PID/status ("VmHWM", "Threads"), in its own unit; 0 when unreadable.
long StatusValue(int pid, const std::string &name) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    // The colon is part of the match so that a longer key with the same beginning is not taken.
    // atol skips the blanks and stops at the unit: "VmHWM:  51200 kB" gives 51200.
    for (std::string line; std::getline(status, line);)
        if (line.rfind(name + ":", 0) == 0)
            return std::atol(line.c_str() + name.size() + 1);
    return 0;
}

// The highest thread count seen while it runs.
class ThreadSampler {
public:
    explicit ThreadSampler(int pid)
        : thread_([this, pid] {
              while (!stop_) {
                  peak_ = std::max(peak_.load(), StatusValue(pid, "Threads"));
                  // A rise in threads shorter than this pause can go unseen.
                  std::this_thread::sleep_for(20ms);
              }
          }) {}
    ~ThreadSampler() { Stop(); }
    // Can be called again, as the destructor does after the test's own call: the thread is joined
    // once and the peak stays readable.
    long Stop() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        return peak_;
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<long> peak_{0};
    // Declared last so that stop_ and peak_ are initialized before the thread starts using them.
    std::thread thread_;
};

// Missing or extra bytes count as differing: "abc" against "abXYZ" gives 2 for the length plus 1
// for the third byte, 3 in all.
std::size_t DifferingBytes(const std::string &a, const std::string &b) {
    std::size_t differing = std::max(a.size(), b.size()) - std::min(a.size(), b.size());
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        differing += a[i] != b[i];
    return differing;
}

// A control connection through the relay, signed in; empty when it was, else what went wrong.
std::string SignIn(TcpClient &control) {
    // A relay that refuses the connection answers with another code here, and that line becomes
    // the reported failure.
    const std::string greeting = control.ReadUntil("\r\n", 60s);
    if (greeting.rfind("220 ", 0) != 0)
        return "greeting: " + greeting;
    for (const auto &[line, expected] :
         {std::pair{"USER " + kUser, "331 "}, std::pair{"PASS " + kPassword, "230 "}}) {
        control.Send(line + "\r\n");
        const std::string reply = control.ReadUntil("\r\n", 60s);
        // Just the command word goes into the message, which keeps the password out of the test's
        // output.
        if (reply.rfind(expected, 0) != 0)
            return line.substr(0, 4) + ": " + reply;
    }
    return {};
}

class RelayLoad : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.ok()) << server.error;
        // The account's limit is set well above 256 so that the relay's cap is reached first. The
        // restart comes before the relay is created, which takes the server's port as it is
        // afterwards.
        server.SetAccountKey(kUser, "max_sessions", "1000");
        server.Restart();
        ASSERT_TRUE(server.ok()) << server.error;
        std::filesystem::create_directories(server.Home(kUser));
        relay = std::make_unique<RunningRelay>("127.0.0.1:" + std::to_string(server.port()));
        ASSERT_TRUE(relay->ok()) << relay->error;
    }

    RunningDevServer server{std::vector<TestAccount>{{kUser, kPassword, 8ull << 20}}};
    // Declared after the server so that it is destroyed, and the relay stopped, before the server
    // goes.
    std::unique_ptr<RunningRelay> relay;
    TempDir local;
};

TEST_F(RelayLoad, HundredTransfersThenSessionsUpToTheCap) {
    const int relayPid = relay->process().pid();
    ThreadSampler threads(relayPid);

    std::vector<std::string> contents;
    for (int i = 0; i < kDistinctContents; ++i) {
        contents.push_back(RandomBytes(kFileSize, static_cast<unsigned>(i) + 11));
        WriteFile(local / ("source-" + std::to_string(i)), contents.back());
    }
    // Each session uploads one file and downloads it again, in one lftp session.
    const auto started = steady_clock::now();
    std::vector<std::unique_ptr<ChildProcess>> sessions;
    // All clients are started before the first is waited for; waiting inside this loop would run
    // them one after another.
    for (int i = 0; i < kTransferSessions; ++i) {
        const std::string name = "load-" + std::to_string(i) + ".bin";
        const std::string commands =
            "set ftp:passive-mode on; set ftp:prefer-epsv no; set ftp:use-feat no; set ftp:ssl-allow no; "
            "set net:max-retries 1; set net:timeout 60; set xfer:clobber on; "
            "put " +
            (local / ("source-" + std::to_string(i % kDistinctContents))).string() + " -o " + name +
            "; get " + name + " -o " + (local / ("back-" + std::to_string(i))).string() + "; quit";
        sessions.push_back(std::make_unique<ChildProcess>(
            std::vector<std::string>{"lftp", "-u", kUser + "," + kPassword, "-p",
                                     std::to_string(relay->port()), "-e", commands, "127.0.0.1"}));
    }
    int failedSessions = 0;
    for (auto &session : sessions)
        if (session->Wait(600s).value_or(-1) != 0) {
            ++failedSessions;
            std::cerr << "lftp: " << session->Stderr() << "\n";
        }
    const double seconds = duration<double>(steady_clock::now() - started).count();

    std::size_t corrupted = 0;
    std::size_t moved = 0;
    for (int i = 0; i < kTransferSessions; ++i) {
        const std::string &sent = contents[i % kDistinctContents];
        const std::string stored = ReadFile(server.Home(kUser) / ("load-" + std::to_string(i) + ".bin"));
        const std::string back = ReadFile(local / ("back-" + std::to_string(i)));
        // The stored copy and the returned copy are each compared with the original, so damage on
        // the way up is not hidden by a faithful download.
        corrupted += DifferingBytes(sent, stored) + DifferingBytes(sent, back);
        moved += stored.size() + back.size();
        // Removed once compared, so the downloaded copies do not stay on disk for the rest of the
        // test.
        std::filesystem::remove(local / ("back-" + std::to_string(i)));
    }

    // Sessions up to the cap, signed in and idle, then one more.
    std::vector<std::unique_ptr<TcpClient>> idle;
    // Every connection is opened before any signs in, and all stay open in `idle`, so the relay
    // holds 256 at once.
    for (int i = 0; i < kSessionCap; ++i)
        idle.push_back(std::make_unique<TcpClient>(relay->port()));
    int signedIn = 0;
    std::string firstFailure;
    for (auto &control : idle) {
        const std::string failure = SignIn(*control);
        signedIn += failure.empty();
        if (!failure.empty() && firstFailure.empty())
            firstFailure = failure;
    }
    // Must connect while `idle` still holds its connections; the refusal then arrives in place of
    // a greeting.
    TcpClient pastTheCap(relay->port());
    const std::string refusal = pastTheCap.ReadUntil("\r\n", 10s);
    const long peakThreads = threads.Stop();
    // The kernel keeps this high-water mark itself, in kB, so one reading after the load covers
    // the relay's whole run.
    const long peakMemoryKb = StatusValue(relayPid, "VmHWM");

    // Once they are gone a new session is served.
    idle.clear();
    bool servedAfterwards = false;
    // The relay may need a moment to notice the closed connections, so a refused attempt is
    // repeated. The deadline is checked between attempts and does not cut one short.
    for (const auto until = steady_clock::now() + 30s; !servedAfterwards && steady_clock::now() < until;) {
        TcpClient again(relay->port());
        servedAfterwards = SignIn(again).empty();
        if (!servedAfterwards)
            std::this_thread::sleep_for(200ms);
    }

    // Printed ahead of the checks so that the figures appear even when one fails.
    std::cout << "relay load: " << kTransferSessions << " transfer sessions, " << moved / (1 << 20)
              << " MiB moved in " << seconds << " s, " << corrupted << " corrupted bytes, " << failedSessions
              << " failed sessions; " << signedIn << " idle sessions signed in; peak memory "
              << peakMemoryKb / 1024 << " MiB, peak threads " << peakThreads << "\n";
    EXPECT_EQ(failedSessions, 0);
    EXPECT_EQ(corrupted, 0u);
    // Up and down for each session: 2 * 100 * 10 MiB = 2000 MiB. This catches files that are short
    // or absent on both sides.
    EXPECT_EQ(moved, 2 * kTransferSessions * kFileSize);
    EXPECT_EQ(signedIn, kSessionCap) << firstFailure;
    EXPECT_EQ(refusal, "421 Too many connections, try again later\r\n");
    EXPECT_TRUE(servedAfterwards);
    EXPECT_TRUE(relay->process().running());
}

} // namespace
