// File list fill: from the first listing line of a 10,000-entry folder to the sorted,
// painted list (the real session model, sort proxy and views, in this process), against
// parsing the same lines alone; and the re-sort of a header click.
#include "core/files/file_navigator.h"
#include "core/listing/entry_list_model.h"
#include "core/listing/ftp_parse.h"
#include "core/session/storage_session.h"
#include "core/util/process_services.h"
#include "core/util/tables.h"
#include "gui/filepage/file_list_view.h"
#include "gui/filepage/file_list_widget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// Builds `count` directory lines in the UNIX long form, the same on every run. Every ninth entry
// from 0 on is a folder. The number in the name is i * 7919 % 100003; as both are primes, names do
// not repeat below 100003 entries and arrive out of order, which leaves the sort real work. Entry
// 13 gives 102947 % 100003 = 2944 and kinds[5], so "file_2944.csv".
QStringList MakeLines(int count) {
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char *const kinds[] = {".jpg", ".txt", ".mp3", ".pdf", ".docx", ".csv", ".png", ""};
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        const bool folder = i % 9 == 0;
        const QString name = folder ? QStringLiteral("Folder %1").arg(i * 7919 % 100003)
                                    : QStringLiteral("file_%1%2").arg(i * 7919 % 100003).arg(kinds[i % 8]);
        lines << QStringLiteral("%1 1 owner group %2 %3 %4 %5 %6")
                     .arg(folder ? QStringLiteral("drwxr-xr-x") : QStringLiteral("-rw-r--r--"))
                     .arg(qint64(i) * 104729 % 100000000)
                     .arg(QLatin1String(months[i % 12]))
                     .arg(i % 28 + 1)
                     .arg(2000 + i % 25)
                     .arg(name);
    }
    return lines;
}

// Takes a copy, so sorting leaves the caller's samples in round order. Seven samples give index 3,
// the true middle; an even count gives the upper of the two middle ones. An empty vector must not
// be passed.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Counts the calling thread only: work that other threads do shows in the wall time but not here.
double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Wall time and this thread's CPU time: the machine is shared, the CPU time shows what
// the work itself costs.
struct Samples {
    std::vector<double> wall, cpu;
};

class Stopwatch {
public:
    void start() {
        wall_.start();
        cpu_ = ThreadCpuMs();
    }
    // Reads the time since start() without stopping or resetting, so one start can serve several
    // samples, each counting from that same start.
    void Take(Samples &samples) const {
        samples.wall.push_back(double(wall_.nsecsElapsed()) / 1e6);
        samples.cpu.push_back(ThreadCpuMs() - cpu_);
    }

private:
    QElapsedTimer wall_;
    double cpu_ = 0;
};

} // namespace

int main(int argc, char **argv) {
    // Has to be set before QApplication is constructed, which picks its platform then. A value
    // already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("quorix.info=false"));
    SetProgramFolderOverride(QStringLiteral(QUORIX_SOURCE_DIR));

    constexpr int kEntries = 10000;
    constexpr int kRounds = 7;
    const QStringList lines = MakeLines(kEntries);
    StorageSession session;
    FileNavigator navigator(session);
    FileListWidget list(session, navigator, QStringLiteral(QUORIX_SOURCE_DIR "data/z2/skin"));
    list.resize(800, 600);
    list.show();
    // Handles the events that show() left pending, so that the first round is not charged for
    // them.
    QCoreApplication::processEvents();

    Samples parse, fill, resortDate, resortSize, resortName, resortPainted;
    // Collects something from each measured step and is printed as the checksum, so the compiler
    // cannot drop the parsing as unused.
    qint64 sink = 0;
    for (int round = 0; round < kRounds; ++round) {
        Stopwatch timer;
        timer.start();
        TFtpParse parsed;
        for (const QString &line : lines)
            sink += ParseListingLine(line, parsed) ? parsed.size : 0;
        timer.Take(parse);

        list.SortByColumn(EntryListModel::NameColumn); // same start every round: name, ascending
        // A second click on the name header turns a descending order round. Both clicks come
        // before the timer starts.
        if (list.SortOrder() != Qt::AscendingOrder)
            list.SortByColumn(EntryListModel::NameColumn);
        timer.start();
        // Plays the session's part by hand, with no server: the started signal, the lines, the
        // parent entry, then the finished signal. Keep this order and keep it all inside the
        // timer.
        emit session.listingStarted();
        session.Listing().BeginListing(QStringLiteral("/home/demo/big"), QStringLiteral("/home/demo"));
        for (const QString &line : lines)
            session.Listing().OnListingLine(line);
        session.Listing().AddParentEntryIfNeeded();
        emit session.listingFinished();
        sink += list.grab().width(); // lays out and paints the visible rows
        timer.Take(fill);

        timer.start();
        list.SortByColumn(EntryListModel::DateColumn);
        // Taken before the grab, so it holds the sort alone. The timer runs on, and the next
        // sample holds the same sort plus the painting; the two must not be added up.
        timer.Take(resortDate);
        sink += list.grab().width();
        timer.Take(resortPainted);
        timer.start();
        list.SortByColumn(EntryListModel::SizeColumn);
        timer.Take(resortSize);
        timer.start();
        list.SortByColumn(EntryListModel::NameColumn);
        timer.Take(resortName);
    }

    const double parseMs = Median(parse.cpu);
    std::printf("file list: %d entries, median of %d rounds (checksum %lld, %d rows)\n", kEntries, kRounds,
                (long long)sink, list.Proxy().rowCount());
    std::printf("%-32s%9s %9s  %s\n", "", "wall ms", "cpu ms", "cpu ratio to parsing alone");
    // The ratio uses the medians of CPU time, not wall time, so the first row comes out as 1.0.
    const auto print = [parseMs](const char *what, const Samples &samples) {
        const double cpu = Median(samples.cpu);
        std::printf("%-32s%9.1f %9.1f  %.1f\n", what, Median(samples.wall), cpu, cpu / parseMs);
    };
    print("parse the lines alone", parse);
    print("listed, sorted, painted (150)", fill);
    print("re-sort by date (50)", resortDate);
    print("re-sort by date + paint", resortPainted);
    print("re-sort by size (50)", resortSize);
    print("re-sort by name (50)", resortName);
    return 0;
}
