// Search over a large account: 100,000 files in 5,000 folders (50 top folders of 100
// folders of 20 files). For a few patterns it times the server's tree walk in-process and
// the whole SITE SEARCH on the real program (walk, results file, reply over the link),
// against `find -iname` printing the same fields (name, folder, size, time) over the same
// tree. Median of 5 runs each, after a warm-up run. Target: at most 2x find.

#include "link_test_client.h"
#include "running_devserver.h"
#include "search_results.h"
#include "search_tree.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace testsupport;
using namespace std::chrono;
namespace fs = std::filesystem;

namespace {

constexpr int kRounds = 5;
constexpr std::size_t kLimit = 10000; // the server's cap on results

void MakeTree(const fs::path &home) {
    static const char *kinds[] = {"Report", "notes", "Photo", "track", "budget"};
    static const char *extensions[] = {".txt", ".jpg", ".mp3", ".csv", ".pdf"};
    for (int top = 0; top < 50; ++top) {
        for (int sub = 0; sub < 100; ++sub) {
            const fs::path folder =
                home / ("Area " + std::to_string(top)) / ("Folder " + std::to_string(sub));
            fs::create_directories(folder);
            for (int file = 0; file < 20; ++file) {
                const int n = top * 2000 + sub * 20 + file;
                const std::string name =
                    std::string(kinds[n % 5]) + " " + std::to_string(n) + extensions[(n / 5) % 5];
                std::FILE *out = std::fopen((folder / name).c_str(), "w");
                std::fputs("x", out);
                std::fclose(out);
            }
        }
    }
}

template <typename Run> double MedianMs(Run run) {
    run();
    std::vector<double> times;
    for (int i = 0; i < kRounds; ++i) {
        const auto start = steady_clock::now();
        run();
        times.push_back(duration<double, std::milli>(steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[kRounds / 2];
}

double FindMs(const fs::path &home, const std::string &pattern) {
    // find's -iname matches the whole name; the server's plain words match inside names.
    const std::string glob = pattern.find_first_of("*?") == std::string::npos ? "*" + pattern + "*" : pattern;
    return MedianMs([&] {
        const RunResult result = RunProgram({"sh", "-c",
                                             "find \"$0\" -mindepth 1 -iname \"$1\" -printf "
                                             "'%f %h %s %T@\\n' >/dev/null",
                                             home.string(), glob},
                                            60s);
        if (result.status != 0)
            std::fprintf(stderr, "find failed: %s\n", result.err.c_str());
    });
}

} // namespace

int main() {
    setenv("QUORIX_BIN_DIR", QUORIX_BIN_DIR, 0);
    setenv("QUORIX_SOURCE_DIR", QUORIX_SOURCE_DIR, 0);
    RunningDevServer server(std::vector<TestAccount>{{"bench", "bench-pass"}});
    if (!server.ok()) {
        std::fprintf(stderr, "devserver: %s\n", server.error.c_str());
        return 1;
    }
    const fs::path home = server.Home("bench");
    std::printf("making 100,000 files in 5,000 folders ...\n");
    MakeTree(home);
    devtest::FtpControl ftp(server.port());
    if (ftp.SignIn("bench", "bench-pass").code != 230) {
        std::fprintf(stderr, "sign-in failed\n");
        return 1;
    }

    std::printf("%-14s %8s %10s %10s %10s %8s %8s\n", "pattern", "matches", "find ms", "walk ms", "SEARCH ms",
                "walk/f", "SEARCH/f");
    bool withinTarget = true;
    for (const std::string &pattern :
         std::vector<std::string>{"nothing-here", "report 1234", "*.mp3", "r?port*0.txt", "*"}) {
        std::size_t matches = 0;
        const double find = FindMs(home, pattern);
        const double walk = MedianMs([&] {
            const auto found = SearchTree(home, pattern, kLimit);
            matches = found.size();
            volatile std::size_t size = FormatSearchResults(found).size();
            (void)size;
        });
        const double command = MedianMs([&] { ftp.Command("SITE SEARCH " + pattern, 60s); });
        std::printf("%-14s %8zu %10.1f %10.1f %10.1f %8.2f %8.2f\n", pattern.c_str(), matches, find, walk,
                    command, walk / find, command / find);
        withinTarget = withinTarget && command <= 2 * find;
    }
    std::printf("target SEARCH <= 2x find: %s\n", withinTarget ? "met" : "NOT met");
    return 0;
}
