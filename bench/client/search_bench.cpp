// The search: an account of 100,000 files in 5,000 folders, 10,000 of which match. From
// Enter to the filled list on the search page, split into the server's part (SITE SEARCH
// alone, in the same run) and the client's (fetching, reading and showing the results),
// against `find` over the same tree. Targets: at most 2 x find for the whole, and the
// client's part below 200 ms.
//   bench_client_search [runs, default 3]
#include "core/files/client_engine.h"
#include "core/util/tables.h"
#include "event_loop_timing.h"
#include "gui/search/search_frame.h"
#include "storage_fixture.h"
#include "test_support.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Fills one user's home with a known tree, signs in as that user and times three things in each
// run: find, the bare SEARCH command, and the search page's own search. Taking turns within a run
// exposes all three to similar machine load. The page's search includes a server search of its
// own, so the client's share is the whole less the bare command. The tree has to exist before the
// first search, and its file names have to fit the pattern used in all three.
constexpr int kFolders = 5000;
constexpr int kFilesPerFolder = 20;
constexpr int kMatchesPerFolder = 2;
constexpr double kClientTargetMs = 200;

void MakeTree(const fs::path &home) {
    for (int folder = 0; folder < kFolders; ++folder) {
        const fs::path dir = home / ("Folder " + std::to_string(folder));
        fs::create_directories(dir);
        for (int file = 0; file < kFilesPerFolder; ++file) {
            // Files 0 and 1 of each folder are reports and 2 to 19 are notes. Neither the folder
            // names nor the notes contain "report", so 5000 x 2 = 10,000 files match.
            const std::string name = file < kMatchesPerFolder ? "report " + std::to_string(file) + ".txt"
                                                              : "note " + std::to_string(file) + ".txt";
            std::ofstream(dir / name) << "x";
        }
    }
}

// The time includes starting the find process, not just its walk through the tree.
double FindMs(const fs::path &home) {
    QElapsedTimer timer;
    timer.start();
    testsupport::RunProgram({"find", home.string(), "-iname", "*report*"}, std::chrono::seconds(120));
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QUORIX_BIN_DIR", QUORIX_BIN_DIR);
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("quorix.info=false\nquorix.debug=false"));
    SetProgramFolderOverride(QStringLiteral(QUORIX_SOURCE_DIR));
    ReloadTables();
    StorageFixture fixture;
    if (!fixture.Started()) {
        std::fprintf(stderr, "%s\n", qPrintable(fixture.Error()));
        return 1;
    }
    const fs::path home = fixture.Root().toStdString() + "/frank";
    MakeTree(home);
    testsupport::TempDir cache;

    ClientEngine engine(fixture.RelayPort());
    if (!engine.session.Login(QStringLiteral("frank"), QStringLiteral("frank-pass"))) {
        std::fprintf(stderr, "cannot sign in\n");
        return 1;
    }
    QAction logout, newWindow;
    TSearchFrame frame(engine, &logout, &newWindow);
    frame.InitSearchPage();
    engine.SetCacheFolder(QString::fromStdString(cache.path().string()));

    std::vector<double> finds, servers, wholes;
    int rows = 0;
    for (int i = 0; i < runs; ++i) {
        finds.push_back(FindMs(home));
        QElapsedTimer timer;
        timer.start();
        const SiteReply reply =
            engine.session.SendSiteCommand(QStringLiteral("SEARCH"), QStringLiteral("*report*"));
        servers.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (reply.code == 200)
            engine.session.Dele(engine.session.HomeFolder() + QLatin1Char('/') +
                                reply.text.section(QLatin1Char(' '), 1));
        timer.restart();
        frame.RunSearch(QStringLiteral("*report*"));
        wholes.push_back(double(timer.nsecsElapsed()) / 1e6);
        rows = frame.List().topLevelItemCount();
    }
    const double find = Median(finds), server = Median(servers), whole = Median(wholes);
    std::printf("%d files in %d folders, %d rows listed\n", kFolders * kFilesPerFolder, kFolders, rows);
    std::printf("find:                      median %.0f ms\n", find);
    std::printf("Enter to the filled list:  median %.0f ms, ratio to find %.2f (target at most 2)\n", whole,
                whole / find);
    std::printf("  server (SEARCH alone):   median %.0f ms\n", server);
    std::printf("  client (the rest):       %.0f ms (target below %.0f ms)\n", whole - server,
                kClientTargetMs);
    return 0;
}
