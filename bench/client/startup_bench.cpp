// Start-up time and memory of the real client under a private X server, against the
// targets: main window mapped within 1.0 s of the process start (the splash's fixed
// 3.5 s not counted), and at most 250 MB PSS for the whole process tree (browser
// processes included) with the welcome page and after listing 10,000 entries.
// Runs by hand from the build folder: bin/bench_client_startup
#include "velmaro_rig.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kSplashSeconds = 3.5;
constexpr double kStartTargetSeconds = 1.0;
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

    const auto started = Clock::now();
    auto &client = rig.StartClient({});
    std::optional<guitest::ScreenWindow> main;
    while (!main && Clock::now() - started < 60s) {
        for (const auto &window : rig.desktop().VisibleWindows(client.pid()))
            if (window.width >= 600 && window.height >= 400)
                main = window;
    }
    const double mapped = std::chrono::duration<double>(Clock::now() - started).count();
    if (!main) {
        std::fprintf(stderr, "startup_bench: no main window\n%s", client.Stderr().c_str());
        return 1;
    }
    const double startSeconds = mapped - kSplashSeconds;

    rig.WaitForWord("Welcome", 30s);
    WaitUntilIdle(client.pid(), 30s);
    const double welcomeMb = PssMb(client.pid());

    if (!rig.SignIn(*main)) {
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
    WaitUntilIdle(client.pid(), 120s);
    const double listedMb = PssMb(client.pid());

    std::printf(
        "main window mapped:      %.2f s after start, %.2f s without the splash; target %.1f s, ratio %.2f\n",
        mapped, startSeconds, kStartTargetSeconds, startSeconds / kStartTargetSeconds);
    std::printf("PSS, welcome page:       %.0f MB; target %.0f MB, ratio %.2f\n", welcomeMb, kMemoryTargetMb,
                welcomeMb / kMemoryTargetMb);
    std::printf("PSS, %d entries listed: %.0f MB; target %.0f MB, ratio %.2f%s\n", kEntryCount, listedMb,
                kMemoryTargetMb, listedMb / kMemoryTargetMb,
                listed ? "" : " (first entry not seen on the screen)");
    return 0;
}
