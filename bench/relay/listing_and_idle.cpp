// Folders of 1,000 and 10,000 entries listed with curl through the relay and the
// reference server, each set against a download of a file of the listing's size through
// the same relay in the same run (a listing at the speed of the data comes near 1.0).
// Then the relay's CPU while 50 signed-in sessions sit idle for 30 s.
//
// Usage: bench_relay_listing_and_idle [idle seconds] [idle sessions] [folder sizes, 0 for none]

#include "ftp_probe.h"
#include "running_stack.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

using namespace testsupport;
using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

double Seconds(steady_clock::duration d) {
    return duration<double>(d).count();
}

// User and system CPU time a process has used so far.
double CpuSeconds(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15)
            ticks += std::stod(field);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Timed {
    double seconds = -1;
    std::size_t bytes = 0;
};

Timed Curl(int relayPort, const std::string &path) {
    const std::string url = "ftp://127.0.0.1:" + std::to_string(relayPort) + "/" + path;
    const auto start = steady_clock::now();
    const RunResult run =
        RunProgram({"curl", "-sS", "--ftp-pasv", "--disable-epsv", "--max-time", "120", "-u",
                    std::string(RunningStack::kUser) + ":" + RunningStack::kPassword, url},
                   150s);
    Timed timed;
    if (run.status != 0) {
        std::fprintf(stderr, "curl %s failed: %s\n", url.c_str(), run.err.c_str());
        return timed;
    }
    timed.seconds = Seconds(steady_clock::now() - start);
    timed.bytes = run.out.size();
    return timed;
}

bool MakeFolder(const std::filesystem::path &folder, int entries) {
    std::filesystem::create_directories(folder);
    for (int i = 0; i < entries; ++i)
        std::ofstream(folder / ("entry-" + std::to_string(i) + ".txt")) << i;
    return std::filesystem::exists(folder);
}

// Lists the folder, then downloads a file as long as the listing was; false on failure.
bool CompareListing(RunningStack &stack, int entries) {
    const std::string folder = "list" + std::to_string(entries);
    if (!MakeFolder(stack.Home() / folder, entries))
        return false;
    const Timed listing = Curl(stack.relayPort, folder + "/");
    if (listing.seconds < 0)
        return false;
    const std::string same = folder + ".bin";
    std::ofstream(stack.Home() / same, std::ios::binary) << std::string(listing.bytes, 'x');
    const Timed download = Curl(stack.relayPort, same);
    if (download.seconds < 0)
        return false;
    // Both pay the relay's one-second greeting wait and the sign-in: the difference is
    // what the listing costs beyond its bytes.
    std::printf("list %5d entries (%7zu bytes)  %7.3f s   download of the same size %6.3f s   "
                "ratio %6.2f   beyond the download %7.3f s\n",
                entries, listing.bytes, listing.seconds, download.seconds, listing.seconds / download.seconds,
                listing.seconds - download.seconds);
    return true;
}

} // namespace

int main(int argc, char **argv) {
    const int idleSeconds = argc > 1 ? std::stoi(argv[1]) : 30;
    const int idleSessions = argc > 2 ? std::stoi(argv[2]) : 50;
    std::vector<int> folderSizes{1000, 10000};
    if (argc > 3)
        folderSizes.clear();
    for (int i = 3; i < argc; ++i)
        if (std::stoi(argv[i]) > 0)
            folderSizes.push_back(std::stoi(argv[i]));
    RunningStack stack;
    if (!stack.ok()) {
        std::fprintf(stderr, "%s\n", stack.error.c_str());
        return 1;
    }
    // The account takes as many sessions as the bench signs in.
    stack.server.SetAccountKey(RunningStack::kUser, "max_sessions", std::to_string(idleSessions + 2));
    stack.server.Restart();
    for (const int entries : folderSizes)
        if (!CompareListing(stack, entries))
            return 1;

    std::vector<std::unique_ptr<FtpProbe>> idle;
    for (int i = 0; i < idleSessions; ++i) {
        idle.push_back(std::make_unique<FtpProbe>(stack.relayPort));
        if (!idle.back()->SignIn(RunningStack::kUser, RunningStack::kPassword)) {
            std::fprintf(stderr, "sign-in %d through the relay failed\n", i + 1);
            return 1;
        }
    }
    // The relay makes the key pairs it keeps ahead; let that settle before measuring.
    std::this_thread::sleep_for(3s);
    const int relayPid = stack.relay->process().pid();
    const double cpuBefore = CpuSeconds(relayPid);
    std::this_thread::sleep_for(seconds(idleSeconds));
    const double cpu = CpuSeconds(relayPid) - cpuBefore;
    const double perSession = cpu / idleSeconds / idleSessions * 100.0;
    std::printf("idle: %d signed-in sessions for %d s: relay CPU %.3f s = %.4f %% of a core per session\n",
                idleSessions, idleSeconds, cpu, perSession);
    std::printf("target: idle at most 0.05 %% of a core per session: %s\n",
                perSession <= 0.05 ? "met" : "NOT met");
    return 0;
}
