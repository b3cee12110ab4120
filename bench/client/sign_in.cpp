// Sign-in to the listed home folder through the real relay and the reference server.
// The relay waits one second before its greeting: that is the floor of every sign-in.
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
#include <vector>

// Signs in five times, one after the other, and prints each time and then the median and the best.
// Every run builds a session of its own, so no run profits from a connection left open by the one
// before. A failed sign-in ends the bench with 1.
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
    std::vector<double> seconds;
    for (int i = 0; i < runs; ++i) {
        TStorageSession session(fixture.RelayPort());
        QElapsedTimer timer;
        // Started after the session is built, so only Login is timed.
        timer.start();
        if (!session.Login(QStringLiteral("demo"), QStringLiteral("demo-pass"))) {
            std::fprintf(stderr, "sign-in failed\n");
            return 1;
        }
        seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
        std::printf("sign-in %d: %.3f s, %lld entries\n", i + 1, seconds.back(),
                    (long long)session.Listing().Entries().size());
        // Comes after the time is stored, so signing off is not counted.
        session.Disconnect();
    }
    // The runs are already printed in their own order; sorted, index 5 / 2 = 2 is the median and
    // the front is the best.
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds[runs / 2];
    std::printf("sign-in to listed home: median %.3f s, best %.3f s; ratio to the 1 s greeting floor %.2f "
                "(target at most 1.30)\n",
                median, seconds.front(), median / 1.0);
    return 0;
}
