// Start-up time and memory of the real client under a private X server. Start-up: launch
// to the mapped main window whose user name box takes keys, on a quiet machine and with
// one busy process per core beside it (what a parallel build does to a start), the
// splash's mapping shown apart; target at most 0.2 s beyond the splash's fixed 3.5 s.
// Memory: at most 250 MB PSS for the whole process tree (browser processes included) with
// the welcome page and after listing 10,000 entries.
// Runs by hand from the build folder: bin/bench_client_startup
#include "velmaro_rig.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kSplashSeconds = 3.5;
constexpr double kStartTargetSeconds = 0.2;
constexpr double kMemoryTargetMb = 250.0;
constexpr int kEntryCount = 10000;
const std::string kBigFolder = "Manyentries";

int ParentOf(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream rest(line.substr(close + 2));
    std::string state;
    int parent = -1;
    rest >> state >> parent;
    return parent;
}

std::set<int> ProcessTree(int root) {
    std::set<int> tree{root};
    // Children appear after their parents in no fixed order: repeat until nothing is added.
    for (bool grown = true; grown;) {
        grown = false;
        for (const auto &entry : fs::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            const int pid = std::stoi(name);
            if (!tree.count(pid) && tree.count(ParentOf(pid))) {
                tree.insert(pid);
                grown = true;
            }
        }
    }
    return tree;
}

double PssMb(int root) {
    long kb = 0;
    for (int pid : ProcessTree(root)) {
        std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
        for (std::string line; std::getline(rollup, line);)
            if (line.rfind("Pss:", 0) == 0)
                kb += std::atol(line.c_str() + 4);
    }
    return kb / 1024.0;
}

long CpuTicks(int root) {
    long ticks = 0;
    for (int pid : ProcessTree(root)) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        std::istringstream rest(line.substr(line.rfind(')') + 2));
        std::string field;
        for (int i = 0; i < 11 && rest >> field; ++i) {
        }
        long user = 0, system = 0;
        rest >> user >> system;
        ticks += user + system;
    }
    return ticks;
}

// Waits until the process tree used no CPU for a whole second.
void WaitUntilIdle(int pid, std::chrono::seconds limit) {
    long last = -1;
    testsupport::WaitUntil(
        [&] {
            std::this_thread::sleep_for(1s);
            const long now = CpuTicks(pid);
            const bool idle = now == last;
            last = now;
            return idle;
        },
        limit);
}

// One busy process per core the bench may use, each running through memory as a compiler does, until the
// object goes away (or the bench dies).
class BusyCores {
public:
    BusyCores() {
        cpu_set_t allowed;
        const int cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 2;
        for (int i = 0; i < cores; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                std::vector<unsigned char> memory(32 << 20);
                for (unsigned char value = 0;; ++value)
                    for (std::size_t at = 0; at < memory.size(); at += 64)
                        memory[at] = static_cast<unsigned char>(memory[at] + value);
            }
            if (pid > 0)
                children_.push_back(pid);
        }
    }
    ~BusyCores() {
        for (pid_t pid : children_) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    std::size_t count() const { return children_.size(); }

private:
    std::vector<pid_t> children_;
};

struct StartFigures {
    double splashMapped = -1; // seconds after launch
    double mainMapped = -1;
    bool keysTaken = false;
    std::optional<guitest::ScreenWindow> main;
};

// Launches the client and watches its windows come; types into the main window as soon
// as it is mapped, without a click, and reads the letters back from the screen.
StartFigures MeasureStart(guitest::VelmaroRig &rig, testsupport::ChildProcess *&client) {
    StartFigures figures;
    const auto started = Clock::now();
    client = &rig.StartClient({});
    const auto since = [&] { return std::chrono::duration<double>(Clock::now() - started).count(); };
    while (!figures.main && Clock::now() - started < 60s) {
        for (const auto &window : rig.desktop().VisibleWindows(client->pid())) {
            if (window.width >= 600 && window.height >= 400)
                figures.main = window;
            else if (figures.splashMapped < 0)
                figures.splashMapped = since();
        }
    }
    if (!figures.main)
        return figures;
    figures.mainMapped = since();
    rig.desktop().Type("keystaken");
    figures.keysTaken = rig.WaitForWord("keystaken", 20s).has_value();
    return figures;
}

void PrintStart(const char *label, const StartFigures &figures) {
    const double beyond = figures.mainMapped - kSplashSeconds;
    std::printf("start, %-22s splash mapped %.2f s after launch; main window %.2f s, %.2f s beyond the "
                "splash's %.1f s (%.2f s after the splash's own end); target %.1f s, ratio %.2f; keys %s\n",
                label, figures.splashMapped, figures.mainMapped, beyond, kSplashSeconds,
                figures.mainMapped - figures.splashMapped - kSplashSeconds, kStartTargetSeconds,
                beyond / kStartTargetSeconds, figures.keysTaken ? "taken" : "NOT taken");
}

} // namespace

int main() {
    // The programs and the data folder of this build, wherever the bench is started from.
    ::setenv("QUORIX_BIN_DIR", QUORIX_BIN_DIR, 0);
    ::setenv("QUORIX_SOURCE_DIR", QUORIX_SOURCE_DIR, 0);
    guitest::VelmaroRig rig;
    if (!rig.ok()) {
        std::fprintf(stderr, "startup_bench: %s\n", rig.error.c_str());
        return 1;
    }
    const fs::path big = rig.server().Home("demo") / kBigFolder;
    fs::create_directories(big);
    for (int i = 0; i < kEntryCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "entry-%05d.txt", i);
        std::ofstream(big / name) << i;
    }

    testsupport::ChildProcess *client = nullptr;
    const StartFigures quiet = MeasureStart(rig, client);
    if (!quiet.main) {
        std::fprintf(stderr, "startup_bench: no main window\n%s", client->Stderr().c_str());
        return 1;
    }
    const guitest::ScreenWindow main = *quiet.main;
    rig.WaitForWord("Welcome", 30s);
    WaitUntilIdle(client->pid(), 30s);
    const double welcomeMb = PssMb(client->pid());

    // The user name box still holds the letters typed at the start.
    rig.desktop().Key("ctrl+a");
    rig.desktop().Key("BackSpace");
    if (!rig.SignIn(main)) {
        std::fprintf(stderr, "startup_bench: the sign-in failed\n");
        return 1;
    }
    const auto folder = rig.WaitForWord(kBigFolder, 20s);
    if (!folder) {
        std::fprintf(stderr, "startup_bench: folder %s not on the screen\n", kBigFolder.c_str());
        return 1;
    }
    rig.desktop().Click(folder->centerX(), folder->centerY(), 2);
    const bool listed = rig.WaitForWord("entry-00000.txt", 120s).has_value();
    WaitUntilIdle(client->pid(), 120s);
    const double listedMb = PssMb(client->pid());

    rig.StopEverything();
    StartFigures busy;
    std::size_t busyCount = 0;
    {
        guitest::VelmaroRig busyRig;
        if (!busyRig.ok()) {
            std::fprintf(stderr, "startup_bench: %s\n", busyRig.error.c_str());
            return 1;
        }
        BusyCores load;
        busyCount = load.count();
        busy = MeasureStart(busyRig, client);
    }
    PrintStart("quiet:", quiet);
    const std::string busyLabel = "beside " + std::to_string(busyCount) + " busy cores:";
    PrintStart(busyLabel.c_str(), busy);
    std::printf("PSS, welcome page:       %.0f MB; target %.0f MB, ratio %.2f\n", welcomeMb, kMemoryTargetMb,
                welcomeMb / kMemoryTargetMb);
    std::printf("PSS, %d entries listed: %.0f MB; target %.0f MB, ratio %.2f%s\n", kEntryCount, listedMb,
                kMemoryTargetMb, listedMb / kMemoryTargetMb,
                listed ? "" : " (first entry not seen on the screen)");
    return 0;
}
