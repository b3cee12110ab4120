// What watching files open for editing costs, and how soon a save goes up.
//
// Idle cost: the process's CPU time over a quiet window with 20 files open for editing
// (their programs sleep), less the same window before any was opened (the signed-in
// session's own timers), set against the target of 0.1 % of one core for all 20.
// Save delay: from an editor's write to the start of its upload, set against the one-second
// pause that gives the program time to finish writing, and against the 1.5-second target.
//
// Runs against the reference server and the relay it starts itself:
//   bench_client_edit_monitor [idle window in seconds, default 20] [saves, default 8]
#include "core/files/edit_monitors.h"
#include "core/files/remote_file_opener.h"
#include "core/util/process_services.h"
#include "core/util/shutdown_flag.h"
#include "core/util/tables.h"
#include "event_loop_timing.h"
#include "transfer_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <numeric>
#include <vector>

namespace {

constexpr int kMonitors = 20;
constexpr double kIdleTargetPercent = 0.1; // of one core, for all 20
constexpr double kPauseSeconds = 1.0;
constexpr double kDelayTargetSeconds = 1.5;

// CPU seconds the process spends over `seconds` of running its event loop.
double CpuOver(int seconds) {
    const double before = ProcessCpuSeconds();
    RunEvents(seconds * 1000);
    return ProcessCpuSeconds() - before;
}

RemoteFileOpener::Launcher SleepingProgram(int seconds) {
    return [seconds](const QString &) {
        QString error;
        return LaunchedProgram::Start({QStringLiteral("/bin/sleep"), QString::number(seconds)}, &error);
    };
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("quorix.info=false"));
    SetProgramFolderOverride(QStringLiteral(QUORIX_SOURCE_DIR));
    qputenv("QUORIX_BIN_DIR", QUORIX_BIN_DIR);
    ReloadTables();
    const int window = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const int saves = argc > 2 ? std::max(1, std::atoi(argv[2])) : 8;

    StorageFixture fixture;
    if (!fixture.Started()) {
        std::fprintf(stderr, "%s\n", qPrintable(fixture.Error()));
        return 1;
    }
    for (int i = 0; i < kMonitors; ++i)
        WriteAll(fixture.Root() + QStringLiteral("/frank/Watched/f%1.txt").arg(i), "watched");
    WriteAll(fixture.Root() + "/frank/Saved/saved.txt", "saved");

    TransferSession t(fixture);
    if (!t.signedIn || !t.Enter("Watched")) {
        std::fprintf(stderr, "sign-in failed\n");
        return 1;
    }
    EditMonitors monitors(t.session);

    // ---- idle cost ----
    const double reference = CpuOver(window);
    RemoteFileOpener watchedOpener(t.session, t.downloads, SleepingProgram(2 * window + 60));
    watchedOpener.SetEditHandoff(&monitors);
    for (int i = 0; i < kMonitors; ++i)
        watchedOpener.OpenRemoteFile(QStringLiteral("f%1.txt").arg(i), QStringLiteral("f%1.txt").arg(i));
    if (monitors.ActiveMonitorCount() != kMonitors) {
        std::fprintf(stderr, "only %d of %d files are watched\n", monitors.ActiveMonitorCount(), kMonitors);
        return 1;
    }
    RunEvents(3000); // every monitor is in its wait now
    const double watched = CpuOver(window);
    const double allPercent = std::max(0.0, watched - reference) / window * 100.0;
    std::printf("idle, %d s each: reference %.4f s CPU, with %d monitors %.4f s CPU\n", window, reference,
                kMonitors, watched);
    std::printf("idle cost: %.4f %% of a core for %d monitors (%.5f %% each); %.2f x the target of %.1f %%\n",
                allPercent, kMonitors, allPercent / kMonitors, allPercent / kIdleTargetPercent,
                kIdleTargetPercent);

    // ---- save delay ----
    if (!t.Enter("Saved"))
        return 1;
    RemoteFileOpener savedOpener(t.session, t.downloads, SleepingProgram(saves * 6 + 60));
    savedOpener.SetEditHandoff(&monitors);
    savedOpener.OpenRemoteFile("saved.txt", "saved.txt");
    const QString local = savedOpener.LastLocalPath();
    const TAppMonitorThread *monitor = monitors.MonitorList().back().get();
    QElapsedTimer sinceWrite;
    qint64 uploadStartedNs = -1;
    QObject::connect(&t.session.Activity(), &SessionActivity::runningChanged,
                     [&](const SessionActivity::Progress &running) {
                         if (running.kind == SessionActivity::Kind::Transfer && running.count == 0)
                             uploadStartedNs = sinceWrite.nsecsElapsed();
                     });
    std::vector<double> delays;
    for (int i = 0; i < saves; ++i) {
        t.prompts.Answer(MessageResult::Yes);
        // Writes land anywhere within the monitor's poll: a pause of its own between saves,
        // stepped through a second.
        RunEvents(1500 + 1000 * i / saves);
        uploadStartedNs = -1;
        sinceWrite.start();
        WriteAll(local, QByteArray("save ") + QByteArray::number(i));
        if (!RunEventsUntil([&] { return uploadStartedNs >= 0; }, 30000) ||
            !RunEventsUntil([&] { return monitor->CurrentState() == TAppMonitorThread::State::Watching; },
                            30000)) {
            std::fprintf(stderr, "save %d did not go up\n", i);
            return 1;
        }
        delays.push_back(double(uploadStartedNs) / 1e9);
    }
    std::sort(delays.begin(), delays.end());
    const double mean = std::accumulate(delays.begin(), delays.end(), 0.0) / double(delays.size());
    std::printf("save to upload start, %d saves: mean %.3f s, median %.3f s, max %.3f s\n", saves, mean,
                delays[delays.size() / 2], delays.back());
    std::printf("mean delay: %.2f x the %.0f s pause; max delay: %.2f x the %.1f s target\n",
                mean / kPauseSeconds, kPauseSeconds, delays.back() / kDelayTargetSeconds,
                kDelayTargetSeconds);

    monitors.Shutdown();
    return 0;
}
