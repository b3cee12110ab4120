// A folder of 10,000 entries on the reference server, listed through the relay: from the
// refresh (F5) to the painted list in the client (the real session, navigator and file list
// in this process), against a plain FTP client's listing of the same folder through the same
// relay in the same run: curl's LIST alone, and its commands from the relay's greeting on
// (curl counts the one-second greeting wait into its connect time).
#include "core/files/file_navigator.h"
#include "core/session/storage_session.h"
#include "event_loop_timing.h"
#include "gui/filepage/file_list_widget.h"
#include "gui/skin/short_label.h"
#include "storage_fixture.h"
#include "test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

constexpr int kEntries = 10000;
constexpr int kRounds = 7;
constexpr int kListingLimitMs = 60000;
constexpr const char *kUser = "frank";
constexpr const char *kPassword = "frank-pass";

bool MakeFolder(const std::filesystem::path &folder) {
    std::filesystem::create_directories(folder);
    for (int i = 0; i < kEntries; ++i) {
        const bool subfolder = i % 9 == 0;
        const auto path = folder / ((subfolder ? "Folder " : "file_") + std::to_string(i * 7919 % 100003) +
                                    (subfolder ? "" : ".txt"));
        if (subfolder)
            std::filesystem::create_directory(path);
        else
            std::ofstream(path) << std::string(std::size_t(i % 997), 'x');
    }
    return std::filesystem::exists(folder);
}

// curl's times for one listing through the relay, in milliseconds.
struct CurlTimes {
    double list = -1;     // from the end of its set-up commands to the end of the transfer
    double commands = -1; // from the relay's greeting on: sign-in, CWD, PASV and LIST
};

CurlTimes CurlList(int relayPort) {
    const auto run = testsupport::RunProgram(
        {"curl", "-sS", "--ftp-pasv", "--disable-epsv", "--max-time", "60", "-o", "/dev/null", "-w",
         "%{time_connect} %{time_pretransfer} %{time_total} %{size_download}", "-u",
         std::string(kUser) + ":" + kPassword, "ftp://127.0.0.1:" + std::to_string(relayPort) + "/big/"},
        std::chrono::seconds(90));
    std::istringstream times(run.out);
    double greeted = -1, pretransfer = -1, total = -1, bytes = 0;
    times >> greeted >> pretransfer >> total >> bytes;
    if (run.status != 0 || total < 0 || bytes < kEntries * 40) {
        std::fprintf(stderr, "curl failed: %s\n", run.err.c_str());
        return {};
    }
    return {(total - pretransfer) * 1e3, (total - greeted) * 1e3};
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QUORIX_BIN_DIR", QUORIX_BIN_DIR);
    qputenv("QUORIX_SOURCE_DIR", QUORIX_SOURCE_DIR);
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("quorix.info=false"));
    const auto fixture = StartStorageFixture();
    if (!fixture->Started()) {
        std::fprintf(stderr, "%s\n", qPrintable(fixture->Error()));
        return 1;
    }
    if (!MakeFolder(std::filesystem::path(fixture->Root().toStdString()) / kUser / "big"))
        return 1;

    StorageSession session(fixture->RelayPort());
    FileNavigator navigator(session);
    FileListWidget list(session, navigator, QStringLiteral(QUORIX_SOURCE_DIR "data/z2/skin"));
    list.resize(800, 600);
    list.show();
    // The window's status line, which shows the listing's progress as the window does.
    TZpLabel status;
    status.SetShortenCaption(true);
    status.resize(500, 16);
    status.show();
    QObject::connect(&session, &StorageSession::statusText, &status, [&status](const QString &text) {
        status.SetCaption(text);
        status.setToolTip(text);
    });
    bool finished = false;
    QObject::connect(&session, &StorageSession::listingStarted, [&finished] { finished = false; });
    QObject::connect(&session, &StorageSession::listingFinished, [&finished] { finished = true; });
    if (!session.Login(QLatin1String(kUser), QLatin1String(kPassword)) ||
        !navigator.GoToFolder(session.HomeFolder() + QStringLiteral("/big"), false) ||
        !RunEventsUntil([&finished] { return finished; }, kListingLimitMs)) {
        std::fprintf(stderr, "could not sign in and open the folder\n");
        return 1;
    }

    std::vector<double> client, listed, cpu, curlList, curlCommands;
    int rows = 0;
    for (int round = 0; round < kRounds; ++round) {
        const CurlTimes curl = CurlList(fixture->RelayPort());
        if (curl.list < 0)
            return 1;
        curlList.push_back(curl.list);
        curlCommands.push_back(curl.commands);

        QElapsedTimer timer;
        timer.start();
        const double cpuStart = ProcessCpuSeconds();
        navigator.ActionRefreshDir();
        if (!RunEventsUntil([&finished] { return finished; }, kListingLimitMs)) {
            std::fprintf(stderr, "the refresh did not finish\n");
            return 1;
        }
        listed.push_back(double(timer.nsecsElapsed()) / 1e6);
        rows = list.grab().isNull() ? 0 : int(session.Listing().Entries().size()); // paints the visible rows
        client.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpu.push_back((ProcessCpuSeconds() - cpuStart) * 1e3);
    }

    const double clientMs = Median(client);
    std::printf("listing of %d entries (%d in the list), median of %d rounds\n", kEntries, rows, kRounds);
    std::printf("  curl, LIST alone:                          %8.1f ms\n", Median(curlList));
    std::printf("  curl, sign-in, CWD, PASV and LIST:         %8.1f ms\n", Median(curlCommands));
    std::printf("  client, refresh to the painted list:       %8.1f ms  (target at most 500 ms)\n", clientMs);
    std::printf("    of which listed (requests, transfer, parse, model): %.1f ms\n", Median(listed));
    std::printf("    the client process's CPU time in it: %.1f ms\n", Median(cpu));
    std::printf("  client to curl's LIST alone: %.1f x; to curl's commands: %.2f x (target at most 2 x)\n",
                clientMs / Median(curlList), clientMs / Median(curlCommands));
    return 0;
}
