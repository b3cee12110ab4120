// Whether a refused sign-in tells by its time that the account exists: the median time of a
// wrong password for an existing account against that of a name that is no account, over
// the FTP link and on the portal, 41 tries each, alternated. After each wrong password the
// right one resets the account's failure count, so no try meets a blocked account.
// Target: the ratio unknown / wrong within 0.8 to 1.25 (before: about 2, two hash runs).
// QUORIX_BIN_DIR may name another build's programs (to measure an older server).

#include "link_test_client.h"
#include "portal_test_client.h"
#include "running_devserver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace testsupport;
using namespace std::chrono;

namespace {

constexpr int kTries = 41;

double Ms(const std::function<void()> &step) {
    const auto start = steady_clock::now();
    step();
    return duration<double, std::milli>(steady_clock::now() - start).count();
}

double Median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct Pair {
    const char *side;
    std::function<double()> wrong;   // time of one wrong password for the account
    std::function<double()> unknown; // time of one name that is no account
};

} // namespace

int main() {
    setenv("QUORIX_BIN_DIR", QUORIX_BIN_DIR, 0);
    setenv("QUORIX_SOURCE_DIR", QUORIX_SOURCE_DIR, 0);
    RunningDevServer server(std::vector<TestAccount>{{"alice", "alice-pass"}}, {"--portal", "127.0.0.1:0"});
    if (!server.ok()) {
        std::fprintf(stderr, "devserver: %s\n", server.error.c_str());
        return 1;
    }
    const int port = server.port();
    const int portal = server.portalPort();
    auto ftpTry = [port](const std::string &user, bool resetAfter) {
        devtest::FtpControl control(port);
        if (control.Command("USER " + user).code != 331)
            return -1.0;
        const double ms = Ms([&] { control.Command("PASS wrong-pass"); });
        if (resetAfter)
            control.SignIn(user, "alice-pass");
        control.Command("QUIT");
        return ms;
    };
    auto portalTry = [portal](const std::string &user, bool resetAfter) {
        const double ms = Ms([&] { PortalPost(portal, "/help/online", SignInBody(user, "wrong-pass")); });
        if (resetAfter)
            PortalPost(portal, "/help/online", SignInBody(user, "alice-pass"));
        return ms;
    };
    const std::vector<Pair> pairs{
        {"ftp", [&] { return ftpTry("alice", true); }, [&] { return ftpTry("nobody", false); }},
        {"portal", [&] { return portalTry("alice", true); }, [&] { return portalTry("nobody", false); }},
    };

    std::printf("%-8s %12s %12s %8s\n", "sign-in", "wrong ms", "unknown ms", "ratio");
    bool met = true;
    for (const Pair &pair : pairs) {
        std::vector<double> wrong, unknown;
        pair.wrong(); // warm-up
        pair.unknown();
        for (int i = 0; i < kTries; ++i) {
            wrong.push_back(pair.wrong());
            unknown.push_back(pair.unknown());
        }
        const double ratio = Median(unknown) / Median(wrong);
        met = met && ratio >= 0.8 && ratio <= 1.25;
        std::printf("%-8s %12.2f %12.2f %8.2f\n", pair.side, Median(wrong), Median(unknown), ratio);
    }
    std::printf("target unknown / wrong within 0.8 to 1.25: %s\n", met ? "met" : "NOT met");
    return 0;
}
