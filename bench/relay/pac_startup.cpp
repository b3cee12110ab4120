// Start-up of the relay with a local proxy script against start-up without any proxy
// settings, measured in the same run: program start until its port accepts, and proxy
// discovery alone in-process. Target: a local script adds less than 50 ms.

#include "relay/discovery/pac_engine.h"
#include "relay/discovery/proxy_discovery.h"
#include "test_support.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace testsupport;
using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

// An odd count, so Median returns a value that was really measured: of 15 sorted times it takes
// index 7, with seven on either side.
constexpr int kRounds = 15;

// A script of the usual shape: exceptions by name and domain, then a proxy.
std::string CompanyScript() {
    std::string script = "// company rules\nfunction isLocal(host) {\n  return isPlainHostName(host)";
    for (int i = 0; i < 40; ++i)
        script += " ||\n    dnsDomainIs(host, \".site" + std::to_string(i) + ".example\")";
    script += ";\n}\nfunction FindProxyForURL(url, host) {\n  if (isLocal(host)) return \"DIRECT\";\n";
    for (int i = 0; i < 40; ++i)
        script += "  if (shExpMatch(host, \"*.branch" + std::to_string(i) + ".example\")) return \"PROXY b" +
                  std::to_string(i) + ":3128\";\n";
    // The host that DiscoveryMs asks about, storage.example, has a dot and matches none of the 40
    // domains or 40 patterns, so the engine runs through every test before it reaches this last
    // line. That makes it the script's slowest path.
    script += "  return \"PROXY 127.0.0.1:3128; DIRECT\";\n}\n";
    return script;
}

// One connection attempt on a fresh socket, closed whatever the outcome, so StartUpMs can call
// this in a loop without piling up descriptors. A loopback port nobody listens on refuses at once,
// which keeps each failed attempt short.
bool Accepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

// Milliseconds from starting the relay until its port accepts a connection.
double StartUpMs(const std::map<std::string, std::string> &env) {
    const int port = FreeLoopbackPort();
    // The clock starts after the port is picked and before the process is created, so loading the
    // program counts and the search for a port does not.
    const auto start = steady_clock::now();
    ChildProcess relay({ProgramPath("Quorix_net"), "127.0.0.1:9", "-p", std::to_string(port)}, env);
    while (!Accepts(port)) {
        // A relay that exits early ends the wait at once instead of after 20 s. The -1 stands for
        // a failed start, and main looks for it before it takes medians.
        if (steady_clock::now() - start > 20s || !relay.running())
            return -1;
        // The pause bounds the error: a start is seen about a millisecond late at worst, small
        // against the 50 ms target and alike for both kinds of start.
        std::this_thread::sleep_for(1ms);
    }
    return duration<double, std::milli>(steady_clock::now() - start).count();
}

double DiscoveryMs(const std::optional<InternetSettings> &user) {
    const auto start = steady_clock::now();
    const DiscoveryResult result = DiscoverFromStores(user, std::nullopt, "storage.example");
    const double ms = duration<double, std::milli>(steady_clock::now() - start).count();
    // Checked once the clock has stopped. A script that gave no proxy is only reported, and its
    // time still goes into the median.
    if (user && result.mode != ConnectMode::TryProxies)
        std::fprintf(stderr, "the script gave no proxy\n");
    return ms;
}

// Takes a copy, so sorting leaves the caller's rounds in order. The list must not be empty; with
// an even count the upper of the two middle values is returned.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Print(const char *what, double withScript, double without) {
    std::printf("%-28s with script %8.2f ms   without %8.2f ms   added %7.2f ms", what, withScript, without,
                withScript - without);
    // Below 1 ms the base is too small to divide by: 2 ms against 0.01 ms would print a ratio of
    // 200 that says nothing.
    if (without >= 1)
        std::printf("   ratio %.2f", withScript / without);
    std::printf("\n");
}

} // namespace

int main() {
    PacEngineGuard engine;
    // Two of these folders stay empty on purpose: one is a user configuration without settings,
    // the other takes the place of the machine-wide configuration so that the host's own settings
    // stay out of both measurements.
    TempDir withScript, without, noMachine;
    std::filesystem::create_directories(withScript / "Quorix");
    WriteFile(withScript / "proxy.pac", CompanyScript());
    WriteFile(withScript / "Quorix" / "internet.ini",
              "AutoConfigURL=file://" + (withScript / "proxy.pac").string() + "\n");
    // Both starts get the same environment except for XDG_CONFIG_HOME, so a difference between
    // them comes from the script. The proxy variables are blanked for both.
    const auto env = [&](const TempDir &config) {
        return std::map<std::string, std::string>{{"XDG_CONFIG_HOME", config.path().string()},
                                                  {"XDG_CONFIG_DIRS", noMachine.path().string()},
                                                  {"https_proxy", ""},
                                                  {"HTTPS_PROXY", ""},
                                                  {"http_proxy", ""},
                                                  {"HTTP_PROXY", ""},
                                                  {"all_proxy", ""},
                                                  {"ALL_PROXY", ""}};
    };

    std::vector<double> startWith, startWithout, discoverWith, discoverWithout;
    const InternetSettings scriptSettings{"file://" + (withScript / "proxy.pac").string(), 0, ""};
    // The variants take turns within each round, so a slow change in the machine's load falls on
    // both alike.
    for (int round = 0; round < kRounds; ++round) {
        startWithout.push_back(StartUpMs(env(without)));
        startWith.push_back(StartUpMs(env(withScript)));
        discoverWithout.push_back(DiscoveryMs(std::nullopt));
        discoverWith.push_back(DiscoveryMs(scriptSettings));
    }
    // A single -1 would merely sort to the front and shift the median by one place unnoticed, so
    // one failed start in either list ends the run without results.
    if (std::min(*std::min_element(startWith.begin(), startWith.end()),
                 *std::min_element(startWithout.begin(), startWithout.end())) < 0) {
        std::fprintf(stderr, "the relay did not start\n");
        return 1;
    }
    std::printf("Proxy discovery with a local script (%zu bytes), medians of %d rounds:\n",
                CompanyScript().size(), kRounds);
    Print("relay start until listening", Median(startWith), Median(startWithout));
    Print("discovery in-process", Median(discoverWith), Median(discoverWithout));
    // The target is judged on whole program starts; the in-process discovery times are printed for
    // information only.
    const double added = Median(startWith) - Median(startWithout);
    std::printf("target: a local script adds less than 50 ms to start-up: %s\n",
                added < 50 ? "met" : "NOT met");
    return 0;
}
