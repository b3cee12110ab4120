// Sign-in to the listed home folder through the real relay and the reference server, as
// the first window signs in and as a new window does while another stays signed in (a
// process opening one file signs in the same way). The relay used to wait one second
// before its greeting, the floor of every sign-in; the client now speaks first and is
// greeted at once. Target: at most 0.15 of that old floor.
#include "core/session/storage_session.h"
#include "core/util/message_box.h"
#include "core/util/process_services.h"
#include "core/util/tables.h"
#include "storage_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr double kOldGreetingFloorSeconds = 1.0;
constexpr double kTargetRatio = 0.15;

// Seconds from the sign-in to the listed home folder, or nothing when it failed.
std::optional<double> TimedSignIn(StorageSession &session) {
    QElapsedTimer timer;
    timer.start();
    if (!session.Login(QStringLiteral("demo"), QStringLiteral("demo-pass")))
        return std::nullopt;
    return double(timer.nsecsElapsed()) / 1e9;
}

double Median(std::vector<double> seconds) {
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("quorix.info=false"));
    SetProgramFolderOverride(QStringLiteral(QUORIX_SOURCE_DIR));
    qputenv("QUORIX_BIN_DIR", QUORIX_BIN_DIR);
    StorageFixture fixture;
    if (!fixture.Started()) {
        std::fprintf(stderr, "%s\n", qPrintable(fixture.Error()));
        return 1;
    }
    const int runs = 5;
    std::vector<double> first;
    std::vector<double> newWindow;
    for (int i = 0; i < runs; ++i) {
        StorageSession session(fixture.RelayPort());
        const auto firstSeconds = TimedSignIn(session);
        StorageSession window(fixture.RelayPort());
        const auto windowSeconds = firstSeconds ? TimedSignIn(window) : std::nullopt;
        if (!firstSeconds || !windowSeconds) {
            std::fprintf(stderr, "sign-in failed\n");
            return 1;
        }
        first.push_back(*firstSeconds);
        newWindow.push_back(*windowSeconds);
        std::printf("sign-in %d: %.3f s, new window %.3f s, %lld entries\n", i + 1, *firstSeconds,
                    *windowSeconds, (long long)session.Listing().Entries().size());
        window.Disconnect();
        session.Disconnect();
    }
    for (const auto &[what, seconds] :
         {std::pair{"sign-in to listed home", &first}, std::pair{"new window to listed home", &newWindow}}) {
        const double median = Median(*seconds);
        const double ratio = median / kOldGreetingFloorSeconds;
        std::printf("%s: median %.3f s, best %.3f s; ratio to the old 1 s greeting floor %.2f (target at "
                    "most %.2f)\n",
                    what, median, *std::min_element(seconds->begin(), seconds->end()), ratio, kTargetRatio);
    }
    return 0;
}
