// Floods from one client address (127.0.0.1) while another client (127.0.0.2) signs in:
//   - 10,000 idle plain connections to the server's port,
//   - 512 idle links that passed the key exchange and never sign in,
//   - 200 slow portal requests (a header byte now and then, never done).
// For each flood it times five sign-ins of the other client (FTP over the link, and the
// portal's welcome page and sign-in post) against the same sign-ins without a flood, and
// prints the median as a ratio to the unloaded one, with the slowest and the failures.
// Target: every sign-in of the other client succeeds within 2 s.
// QUORIX_BIN_DIR may name another build's programs (to measure an older server).

#include "link_test_client.h"
#include "portal_test_client.h"
#include "running_devserver.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

using namespace testsupport;
using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

constexpr const char *kFlooder = "127.0.0.1";
constexpr const char *kOther = "127.0.0.2";
constexpr int kTries = 5;
constexpr auto kTarget = 2s;

// A connection from `source` that then says nothing; the connect waits up to a second.
int IdleConnection(int port, const char *source) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const timeval limit{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in from{}, to{};
    from.sin_family = to.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &from.sin_addr);
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// Milliseconds of one successful attempt; nothing when it failed.
using Attempt = std::function<std::optional<double>()>;

std::optional<double> Timed(const std::function<bool()> &step) {
    const auto start = steady_clock::now();
    if (!step())
        return std::nullopt;
    return duration<double, std::milli>(steady_clock::now() - start).count();
}

struct Outcome {
    double medianMs = 0; // of the successful tries
    double slowestMs = 0;
    int failures = 0;
};

Outcome Measure(const Attempt &attempt, milliseconds apart) {
    std::vector<double> times;
    Outcome outcome;
    for (int i = 0; i < kTries; ++i) {
        if (i > 0)
            std::this_thread::sleep_for(apart);
        if (const auto ms = attempt())
            times.push_back(*ms);
        else
            ++outcome.failures;
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        outcome.medianMs = times[times.size() / 2];
        outcome.slowestMs = times.back();
    }
    return outcome;
}

std::string PortalAnswer(int port, const std::string &request) {
    TcpClient client(port, "127.0.0.1", kOther);
    if (!client.connected() || !client.Send(request))
        return {};
    return client.ReadToEnd(10s);
}

struct Row {
    const char *what;
    Attempt attempt;
    Outcome quiet;
};

bool Report(const char *flood, std::vector<Row> &rows) {
    bool met = true;
    for (Row &row : rows) {
        const Outcome loaded = Measure(row.attempt, 500ms); // spread over the flood
        const bool ok = loaded.failures == 0 && loaded.slowestMs <= duration<double, std::milli>(kTarget).count();
        met = met && ok;
        std::printf("%-22s %-12s %9.1f %9.1f %9.1f %7.2f %8d  %s\n", flood, row.what, row.quiet.medianMs,
                    loaded.medianMs, loaded.slowestMs,
                    row.quiet.medianMs > 0 ? loaded.medianMs / row.quiet.medianMs : 0.0, loaded.failures,
                    ok ? "ok" : "MISSED");
    }
    return met;
}

} // namespace

int main() {
    setenv("QUORIX_BIN_DIR", QUORIX_BIN_DIR, 0);
    setenv("QUORIX_SOURCE_DIR", QUORIX_SOURCE_DIR, 0);
    RunningDevServer server(std::vector<TestAccount>{{"other", "other-pass"}}, {"--portal", "127.0.0.1:0"});
    if (!server.ok()) {
        std::fprintf(stderr, "devserver: %s\n", server.error.c_str());
        return 1;
    }
    const int port = server.port();
    const int portal = server.portalPort();
    const std::string post = "POST /help/online HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                             "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: ";
    const std::string body = SignInBody("other", "other-pass");
    std::vector<Row> rows{
        {"ftp sign-in",
         [port] {
             return Timed([port] {
                 devtest::FtpControl control(port, kOther);
                 return control.ok() && control.SignIn("other", "other-pass").code == 230;
             });
         },
         {}},
        {"portal page",
         [portal] {
             return Timed([portal] {
                 return PortalAnswer(portal, "GET /welcome HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
                            .starts_with("HTTP/1.1 200 ");
             });
         },
         {}},
        {"portal sign-in",
         [&] {
             return Timed([&] {
                 return PortalAnswer(portal, post + std::to_string(body.size()) + "\r\n\r\n" + body)
                     .starts_with("HTTP/1.1 200 ");
             });
         },
         {}},
    };
    for (Row &row : rows)
        row.quiet = Measure(row.attempt, 0ms);

    std::printf("%-22s %-12s %9s %9s %9s %7s %8s\n", "flood from 127.0.0.1", "127.0.0.2", "quiet ms",
                "flood ms", "slowest", "ratio", "failed");
    bool met = true;
    {
        std::vector<int> idle;
        for (int i = 0; i < 10000; ++i)
            if (const int fd = IdleConnection(port, kFlooder); fd >= 0)
                idle.push_back(fd);
        std::this_thread::sleep_for(500ms); // let the server take them in
        char label[64];
        std::snprintf(label, sizeof label, "%zu/10000 idle sockets", idle.size());
        met = Report(label, rows) && met;
        for (int fd : idle)
            ::close(fd);
    }
    std::this_thread::sleep_for(1s);
    {
        std::vector<std::unique_ptr<devtest::LinkClient>> keyed;
        for (int i = 0; i < 512; ++i)
            if (auto link = devtest::LinkClient::Open(port, "4.4", std::nullopt, kFlooder))
                keyed.push_back(std::move(link));
        char label[64];
        std::snprintf(label, sizeof label, "%zu/512 keyed links", keyed.size()); // the rest refused
        met = Report(label, rows) && met;
    }
    std::this_thread::sleep_for(1s);
    {
        // Slow requests that stay busy: a header byte every 500 ms, and a new one for each
        // that the portal closes.
        std::atomic<bool> stop{false};
        std::thread trickler([&] {
            std::vector<std::unique_ptr<TcpClient>> slow;
            while (!stop) {
                std::erase_if(slow, [](const auto &client) { return !client->Send("x"); });
                while (slow.size() < 200) {
                    slow.push_back(std::make_unique<TcpClient>(portal, "127.0.0.1", kFlooder));
                    slow.back()->Send("GET / HTTP/1.1\r\nX-Slow: ");
                }
                std::this_thread::sleep_for(500ms);
            }
        });
        std::this_thread::sleep_for(1s);
        met = Report("200 slow portal reqs", rows) && met;
        stop = true;
        trickler.join();
    }
    std::printf("target: every sign-in of the other client within %lld s: %s\n",
                static_cast<long long>(kTarget.count()), met ? "met" : "NOT met");
    return 0;
}
