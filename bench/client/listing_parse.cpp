// Listing parse rate: ParseListingLine and the whole OnListingLine path against a plain
// line-splitting pass over the same text, in the same run.
#include "core/listing/folder_listing.h"
#include "core/listing/ftp_parse.h"
#include "core/util/clock.h"
#include "core/util/message_box.h"
#include "core/util/process_services.h"
#include "core/util/tables.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <cstdio>

namespace {

QString MakeListing(int lines) {
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    QString text;
    // With a six-digit index a file's line takes 69 characters including CRLF, so 70 a line avoids
    // regrowing the text.
    text.reserve(lines * 70);
    for (int i = 0; i < lines; ++i) {
        const bool folder = i % 7 == 0;
        // Every third line carries a year and the rest an hour and minute, so both date forms are
        // parsed. The space before 2019 makes both five wide.
        const QString when = i % 3 == 0 ? QStringLiteral(" 2019")
                                        : QStringLiteral("%1:%2")
                                              .arg(i % 24, 2, 10, QLatin1Char('0'))
                                              .arg(i % 60, 2, 10, QLatin1Char('0'));
        text += QStringLiteral("%1 1 owner group %2 %3 %4 %5 %6\r\n")
                    .arg(folder ? QStringLiteral("drwxr-xr-x") : QStringLiteral("-rw-r--r--"))
                    .arg(qint64(i) * 7919 % 100000000, 12)
                    .arg(QLatin1String(months[i % 12]))
                    .arg(i % 28 + 1, 2)
                    .arg(when, 5)
                    .arg(folder ? QStringLiteral("folder %1").arg(i) : QStringLiteral("photo_%1.jpg").arg(i));
    }
    return text;
}

// Hands each line to `perLine` without its line ending and returns lines per second over all
// rounds. Splitting and the copy made by mid() are inside the time, so every result includes the
// cost of the plain split.
template <typename PerLine> double LinesPerSecond(const QString &text, int rounds, PerLine perLine) {
    QElapsedTimer timer;
    timer.start();
    qint64 lines = 0;
    for (int r = 0; r < rounds; ++r) {
        qsizetype start = 0;
        while (start < text.size()) {
            qsizetype end = text.indexOf(QLatin1Char('\n'), start);
            // Text without a final newline still yields its last line; `start` then passes the end
            // and the loop stops.
            if (end < 0)
                end = text.size();
            qsizetype lineEnd = end;
            // The first test keeps an empty line from looking at the character before its start.
            if (lineEnd > start && text.at(lineEnd - 1) == QLatin1Char('\r'))
                --lineEnd;
            perLine(text.mid(start, lineEnd - start));
            ++lines;
            start = end + 1;
        }
    }
    return double(lines) / (double(timer.nsecsElapsed()) / 1e9);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("quorix.info=false"));
    SetProgramFolderOverride(QStringLiteral(QUORIX_SOURCE_DIR));
    const FixedClock clock(QDateTime(QDate(2026, 6, 1), QTime(12, 0)));
    // Two lines in three have no year, so the current date is pinned to keep runs alike. The clock
    // is installed by address and has to outlive the parsing below.
    InstallClock(&clock);

    const int lineCount = 200000;
    const int rounds = 5;
    const QString text = MakeListing(lineCount);

    qint64 sink = 0;
    const double split = LinesPerSecond(text, rounds, [&](const QString &line) { sink += line.size(); });
    TFtpParse parsed;
    const double parse = LinesPerSecond(
        text, rounds, [&](const QString &line) { sink += ParseListingLine(line, parsed) ? parsed.size : 0; });
    FolderListing listing;
    int round = 0;
    // One pass is enough, as the result is a rate.
    const double entries = LinesPerSecond(text, 1, [&](const QString &line) {
        // True on the first line of each pass: `round` is 1 there, and would be 200001 at the
        // start of a second pass. Opening the listing is thus part of the measured time.
        if (++round % lineCount == 1)
            listing.BeginListing(QStringLiteral("/home/demo"), QStringLiteral("/home/demo"));
        listing.OnListingLine(line);
    });

    std::printf("listing lines: %d UNIX lines x %d rounds (checksum %lld)\n", lineCount, rounds,
                (long long)sink);
    std::printf("plain line split:        %12.0f lines/s (reference)\n", split);
    // A ratio of 0.25 means a quarter of the split's rate, so higher is better.
    std::printf("ParseListingLine:        %12.0f lines/s  ratio to split %.2f\n", parse, parse / split);
    std::printf("OnListingLine + entries: %12.0f lines/s  ratio to split %.2f (%lld entries)\n", entries,
                entries / split, (long long)listing.Entries().size());
    return 0;
}
