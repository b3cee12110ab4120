// F5 in a folder of 1,000 entries through the real relay and reference server, as the file
// page does it (the navigator lists the shown folder again on the window's session), while a
// download through the transfer queue keeps the relay busy on the queue's own connection,
// against the same F5 with nothing else on the relay, before and after the download in the
// same run. The download's file on the server is sparse and far larger than the measurement
// needs; it is cancelled when its F5s are done, and its partial file goes with the run's
// temporary folders. Target: at most 1.5 x.
//   bench_client_refresh_during_download [rounds of each kind, default 31]
#include "core/files/client_engine.h"
#include "core/util/tables.h"
#include "event_loop_timing.h"
#include "storage_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kEntries = 1000;
constexpr qint64 kDownloadBytes = 64ll << 30; // sparse on the server: costs no disk there
constexpr qint64 kWarmBytes = 32ll << 20;     // moved before the first F5 that counts
constexpr int kListingLimitMs = 60000;
constexpr int kStartLimitMs = 30000;
constexpr int kCancelLimitMs = 30000;
constexpr int kAloneMs = 500;
constexpr double kTargetRatio = 1.5;
constexpr double kMiB = 1024.0 * 1024.0;
constexpr const char *kUser = "frank";
constexpr const char *kPassword = "frank-pass";

// Files of a few sizes with every ninth entry a folder, as a folder of a real account.
void MakeFolder(const fs::path &folder) {
    fs::create_directories(folder);
    for (int i = 0; i < kEntries; ++i) {
        const bool subfolder = i % 9 == 0;
        const fs::path path = folder / ((subfolder ? "Folder " : "file_") +
                                        std::to_string(i * 7919 % 100003) + (subfolder ? "" : ".txt"));
        if (subfolder)
            fs::create_directory(path);
        else
            std::ofstream(path) << std::string(std::size_t(i % 997), 'x');
    }
}

bool MakeSparseFile(const fs::path &path, qint64 bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).close();
    std::error_code error;
    fs::resize_file(path, std::uintmax_t(bytes), error);
    return !error;
}

TransferRecord RecordOf(const TransferQueue &queue, quint64 id) {
    for (const TransferRecord &record : queue.Records())
        if (record.id == id)
            return record;
    return {};
}

// One F5 as the file page's key does it, in milliseconds from the key to the finished listing;
// negative when the listing did not finish.
double TimedRefresh(ClientEngine &engine, bool &listed) {
    listed = false;
    QElapsedTimer timer;
    timer.start();
    engine.navigator.ActionRefreshDir();
    // The refresh may be kept for later while background work holds the session; it counts
    // until its listing is in.
    if (!RunEventsUntil([&] { return listed && !engine.navigator.Navigating(); }, kListingLimitMs))
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

// `rounds` F5s, their times added to `times`; false when one did not finish.
bool RefreshRounds(ClientEngine &engine, bool &listed, int rounds, std::vector<double> &times) {
    for (int round = 0; round < rounds; ++round) {
        const double ms = TimedRefresh(engine, listed);
        if (ms < 0)
            return false;
        times.push_back(ms);
    }
    return true;
}

double MiBPerSecond(qint64 bytes, const QElapsedTimer &since) {
    return double(bytes) / kMiB / (double(since.nsecsElapsed()) / 1e9);
}

} // namespace

int main(int argc, char **argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 31;
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("quorix.info=false\nquorix.debug=false"));
    SetProgramFolderOverride(QStringLiteral(QUORIX_SOURCE_DIR));
    ReloadTables();
    qputenv("QUORIX_BIN_DIR", QUORIX_BIN_DIR);
    StorageFixture fixture;
    if (!fixture.Started()) {
        std::fprintf(stderr, "%s\n", qPrintable(fixture.Error()));
        return 1;
    }
    const fs::path home = fs::path(fixture.Root().toStdString()) / kUser;
    MakeFolder(home / "Thousand");
    if (!MakeSparseFile(home / "Busy" / "large.bin", kDownloadBytes)) {
        std::fprintf(stderr, "cannot make the download's file\n");
        return 1;
    }
    QTemporaryDir cache, local;

    ClientEngine engine(fixture.RelayPort());
    engine.transfers.SetCacheFolder(cache.path());
    bool listed = false;
    QObject::connect(&engine.session, &StorageSession::listingStarted, [&listed] { listed = false; });
    QObject::connect(&engine.session, &StorageSession::listingFinished, [&listed] { listed = true; });
    if (!engine.session.Login(QLatin1String(kUser), QLatin1String(kPassword)) ||
        !engine.navigator.GoToFolder(engine.session.HomeFolder() + QStringLiteral("/Thousand"), false) ||
        !RunEventsUntil([&listed] { return listed; }, kListingLimitMs)) {
        std::fprintf(stderr, "could not sign in and open the folder\n");
        return 1;
    }
    const auto rows = engine.session.Listing().Entries().size();

    std::vector<double> idle;
    if (!RefreshRounds(engine, listed, rounds, idle)) {
        std::fprintf(stderr, "an F5 on the idle connection did not finish\n");
        return 1;
    }

    // The download's position as its connection reports it, for its speed.
    qint64 position = 0;
    QObject::connect(&engine.transfers.Connection(), &TransferConnection::progress,
                     [&position](qint64 at) { position = at; });
    const quint64 id =
        engine.transfers.Download(engine.session.HomeFolder() + QStringLiteral("/Busy/large.bin"), false,
                                  kDownloadBytes, local.path(), QStringLiteral("large.bin"));
    if (!RunEventsUntil([&position] { return position >= kWarmBytes; }, kStartLimitMs)) {
        std::fprintf(stderr, "the download did not start: %s\n",
                     qPrintable(RecordOf(engine.transfers, id).failure));
        return 1;
    }
    // Its speed alone, with the window's session quiet, against its speed during the F5s: the
    // relay was kept busy when the two are alike.
    QElapsedTimer clock;
    clock.start();
    qint64 from = position;
    RunEvents(kAloneMs);
    const double aloneMiBps = MiBPerSecond(position - from, clock);
    std::vector<double> busy;
    clock.restart();
    from = position;
    if (!RefreshRounds(engine, listed, rounds, busy)) {
        std::fprintf(stderr, "an F5 during the download did not finish\n");
        return 1;
    }
    const double busyMiBps = MiBPerSecond(position - from, clock);
    const TransferRecord during = RecordOf(engine.transfers, id);
    engine.transfers.CancelAll();
    if (!RunEventsUntil([&] { return RecordOf(engine.transfers, id).Ended(); }, kCancelLimitMs)) {
        std::fprintf(stderr, "the download did not stop when cancelled\n");
        return 1;
    }
    if (during.state != TransferRecord::State::Running) {
        std::fprintf(stderr, "the download was not running through the F5s: %s\n",
                     qPrintable(during.failure));
        return 1;
    }
    // As many again on the idle connection, so that a drift of the machine over the run
    // weighs on both sides alike.
    if (!RefreshRounds(engine, listed, rounds, idle)) {
        std::fprintf(stderr, "an F5 on the idle connection did not finish\n");
        return 1;
    }

    const double idleMs = Median(idle), busyMs = Median(busy), ratio = busyMs / idleMs;
    std::printf("F5 in a folder of %d entries (%lld listed)\n", kEntries, static_cast<long long>(rows));
    std::printf("  on an idle connection, median of %2zu:    %8.1f ms (best %.1f ms)\n", idle.size(), idleMs,
                *std::min_element(idle.begin(), idle.end()));
    std::printf("  while a download runs, median of %2zu:    %8.1f ms (best %.1f ms)\n", busy.size(), busyMs,
                *std::min_element(busy.begin(), busy.end()));
    std::printf("    the download on its own connection: %.0f MiB/s alone, %.0f MiB/s during the F5s%s\n",
                aloneMiBps, busyMiBps,
                busyMiBps < aloneMiBps / 2
                    ? " (under half its speed alone: the relay was less busy than it can be)"
                    : "");
    std::printf("  during the download to idle: %.2f x (target at most %.1f x): %s\n", ratio, kTargetRatio,
                ratio <= kTargetRatio ? "met" : "NOT met");
    return 0;
}
