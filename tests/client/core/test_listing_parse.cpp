// Listing lines of every style the parser reads, as real servers write them.
#include "core/listing/ftp_parse.h"
#include "core/util/clock.h"

#include <QTest>

#include <limits>

// Feeds single directory listing lines to ParseListingLine and compares the TFtpParse it fills
// with the expected name, flags, size, time and id. Each row of parse_data carries its own
// "today", because a line with a time but no year can only be dated relative to the current date.
// The parse slot installs a fixed clock for that day, parses the line and takes the clock away
// again before checking anything. For a line that is no entry, only the refusal itself is checked.
class ListingParseTest : public QObject {
    Q_OBJECT

private slots:
    void parse_data() {
        // Rows with `entry` false fill the later columns only because each row needs all of them;
        // their values are not compared. A link may set both `folder` and `file`.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<bool>("entry");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("file");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QDateTime>("modified"); // invalid: no time
        QTest::addColumn<QString>("id");

        const QDate march26(2026, 3, 15);
        const QDate jan26(2026, 1, 10);
        const QDate dec26(2026, 12, 20);
        // Parts of the time that are left out become zero, so a line giving only a year is
        // expected at midnight.
        auto at = [](int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
        };
        // UNIX
        QTest::newRow("unix with group, time form")
            << "drwxr-xr-x    2 user     group        4096 Jan  5 09:15 Photos" << march26 << true << "Photos"
            << true << false << 4096LL << at(2026, 1, 5, 9, 15) << "";
        // December lies after the January of "today", so the file must be from 2025; taking the
        // current year would date it eleven months ahead.
        QTest::newRow("month after today is last year")
            << "-rw-r--r--    1 user     group      100 Dec 24 10:00 xmas.txt" << jan26 << true << "xmas.txt"
            << false << true << 100LL << at(2025, 12, 24, 10) << "";
        // The clock stands at 12:00 and the file says 23:59 on the same day. It still gets 2026,
        // so a time slightly ahead of the clock does not push it back a year.
        QTest::newRow("month of today is this year")
            << "-rw-r--r-- 1 u g 7 Jan 10 23:59 today.txt" << jan26 << true << "today.txt" << false << true
            << 7LL << at(2026, 1, 10, 23, 59) << "";
        // 5 * 1024 * 1024 * 1024 is 5368709120, too large for 32 bits.
        QTest::newRow("five gibibytes, year form")
            << "-rw-r--r--    1 user     group    5368709120 Mar 12  2004 big.iso" << march26 << true
            << "big.iso" << false << true << 5368709120LL << at(2004, 3, 12) << "";
        QTest::newRow("largest size")
            << "-rw-r--r-- 1 u g 9223372036854775807 Mar 12  2004 huge" << march26 << true << "huge" << false
            << true << std::numeric_limits<qint64>::max() << at(2004, 3, 12) << "";
        // One more than the largest qint64. The line still counts as an entry, with size 0 and not
        // a wrapped or negative number.
        QTest::newRow("size beyond 64 bits")
            << "-rw-r--r-- 1 u g 9223372036854775808 Mar 12  2004 huge" << march26 << true << "huge" << false
            << true << 0LL << at(2004, 3, 12) << "";
        QTest::newRow("EPLF largest size")
            << "+r,s9223372036854775807,\thuge" << march26 << true << "huge" << false << true
            << std::numeric_limits<qint64>::max() << QDateTime() << "";
        // With the group column absent, the size and date sit one column further left, and the
        // name still has to keep its blank.
        QTest::newRow("no group, name with a blank")
            << "-rw-r--r--   1 user  1234 Mar 12 10:30 a b.txt" << march26 << true << "a b.txt" << false
            << true << 1234LL << at(2026, 3, 12, 10, 30) << "";
        // The line does not tell what the link points to, so both flags are set and the name keeps
        // the arrow and the target.
        QTest::newRow("link keeps arrow and target")
            << "lrwxrwxrwx   1 user   group   11 Jan  5 09:15 link -> target/dir" << march26 << true
            << "link -> target/dir" << true << true << 11LL << at(2026, 1, 5, 9, 15) << "";
        QTest::newRow("one-digit hour") << "-rw-r--r-- 1 u g 1 Feb 3 9:05 x" << march26 << true << "x"
                                        << false << true << 1LL << at(2026, 2, 3, 9, 5) << "";
        QTest::newRow("word folder instead of owner")
            << "drwxrwxrwx   folder        0 Nov 16  1994 stuff" << march26 << true << "stuff" << true
            << false << 0LL << at(1994, 11, 16) << "";
        // An unreadable time spoils the whole line, while the impossible date two rows below costs
        // only the time: that file stays an entry.
        QTest::newRow("bad time token") << "-rw-r--r-- 1 u g 1 Jan 5 9h15m x" << march26 << false << ""
                                        << false << false << 0LL << QDateTime() << "";
        QTest::newRow("no name") << "-rw-r--r-- 1 u g 1 Jan 5 09:15" << march26 << false << "" << false
                                 << false << 0LL << QDateTime() << "";
        QTest::newRow("impossible date") << "-rw-r--r-- 1 u g 5 Feb 30 2004 x" << march26 << true << "x"
                                         << false << true << 5LL << QDateTime() << "";
        QTest::newRow("total line") << "total 12" << march26 << false << "" << false << false << 0LL
                                    << QDateTime() << "";
        // Real servers
        QTest::newRow("vsftpd") << "drwxr-xr-x    2 0        0            4096 Dec 13 18:40 upload" << dec26
                                << true << "upload" << true << false << 4096LL << at(2026, 12, 13, 18, 40)
                                << "";
        QTest::newRow("ProFTPD") << "-rw-r--r--   1 ftp      ftp          1024 Dec 13 18:40 notes.txt"
                                 << dec26 << true << "notes.txt" << false << true << 1024LL
                                 << at(2026, 12, 13, 18, 40) << "";
        QTest::newRow("Pure-FTPd") << "-rw-r--r--    1 1000       1000              12 Dec  1 09:03 hello.txt"
                                   << dec26 << true << "hello.txt" << false << true << 12LL
                                   << at(2026, 12, 1, 9, 3) << "";
        QTest::newRow("reference server") << "drwxr-xr-x 1 demo demo 0 Nov 02 2025 Inbox" << dec26 << true
                                          << "Inbox" << true << false << 0LL << at(2025, 11, 2) << "";
        // EPLF
        QTest::newRow("EPLF file") << "+i8388621.48594,m825718503,r,s280,\tdjb.html" << march26 << true
                                   << "djb.html" << false << true << 280LL << at(1996, 3, 1, 22, 15, 3)
                                   << "8388621.48594";
        // The slash marks a folder, and the trailing carriage return must not end up in the name.
        // The number after m counts seconds since 1970 in UTC: 824255902 is 9539 days and 86302
        // seconds, which gives 13 February 1996, 23:58:22, with no shift to local time.
        QTest::newRow("EPLF folder") << "+i8388621.29609,m824255902,/,\tarchives\r" << march26 << true
                                     << "archives" << true << false << 0LL << at(1996, 2, 13, 23, 58, 22)
                                     << "8388621.29609";
        // A blank stands where the tab should be. Only the tab starts the name, so the line is
        // refused.
        QTest::newRow("EPLF without tab") << "+i1,m825718503,r,s280, djb.html" << march26 << false << ""
                                          << false << false << 0LL << QDateTime() << "";
        // MS-DOS and IIS
        QTest::newRow("MS-DOS folder, PM")
            << "04-27-00  09:09PM       <DIR>          licensed" << march26 << true << "licensed" << true
            << false << 0LL << at(2000, 4, 27, 21, 9) << "";
        // Two-digit years fall on both sides of 2000: 85 means 1985 here, while 00 in the row
        // above means 2000.
        QTest::newRow("MS-DOS file, AM, old year")
            << "07-18-85  10:16AM                60 readme.txt" << march26 << true << "readme.txt" << false
            << true << 60LL << at(1985, 7, 18, 10, 16) << "";
        QTest::newRow("12 PM is noon") << "01-02-99  12:30PM   1 noon.txt" << march26 << true << "noon.txt"
                                       << false << true << 1LL << at(1999, 1, 2, 12, 30) << "";
        // Twelve is the special hour: 12:30AM is 0:30 and 12:30PM stays 12:30. Adding 12 for each
        // PM would turn noon into hour 24.
        QTest::newRow("12 AM is midnight")
            << "01-02-99  12:30AM   1 night.txt" << march26 << true << "night.txt" << false << true << 1LL
            << at(1999, 1, 2, 0, 30) << "";
        QTest::newRow("IIS four-digit year")
            << "12-13-2026  06:40PM                 1234 report final.docx" << dec26 << true
            << "report final.docx" << false << true << 1234LL << at(2026, 12, 13, 18, 40) << "";
        // Size and date are fine, but without a name there is nothing to show, so it is no entry.
        // The true in the folder column is not compared.
        QTest::newRow("MS-DOS without name") << "04-27-00  09:09PM       <DIR>" << march26 << false << ""
                                             << true << false << 0LL << QDateTime() << "";
        // VMS
        QTest::newRow("VMS folder") << "CORE.DIR;1          1  8-SEP-1996 16:09 [SYSTEM] (RWE,RWE,RE,RE)"
                                    << march26 << true << "CORE" << true << false << 0LL
                                    << at(1996, 9, 8, 16, 9) << "";
        // The version ";1" is cut from the name. The 2 after it is not taken as a size in bytes,
        // so the expected size is 0.
        QTest::newRow("VMS file") << "00README.TXT;1      2 30-DEC-1996 17:44 [SYSTEM] (RWED,RWED,RE,RE)"
                                  << march26 << true << "00README.TXT" << false << true << 0LL
                                  << at(1996, 12, 30, 17, 44) << "";
        // The name with its version is enough to make an entry; the date is simply left unset.
        QTest::newRow("VMS without date")
            << "X.TXT;1" << march26 << true << "X.TXT" << false << true << 0LL << QDateTime() << "";
        // Not entries
        QTest::newRow("plain words") << "hello world" << march26 << false << "" << false << false << 0LL
                                     << QDateTime() << "";
        // The letter d also starts a UNIX folder line, so this checks that a line ending right
        // after it is refused.
        QTest::newRow("one character")
            << "d" << march26 << false << "" << false << false << 0LL << QDateTime() << "";
        QTest::newRow("empty") << "" << march26 << false << "" << false << false << 0LL << QDateTime() << "";
    }

    void parse() {
        QFETCH(QString, line);
        QFETCH(QDate, today);
        QFETCH(bool, entry);
        // Fixes "today" for the parser, so the rows without a year give the same result whenever
        // the test runs.
        const FixedClock clock(QDateTime(today, QTime(12, 0)));
        InstallClock(&clock);
        TFtpParse result;
        // Puts an old value into the result, so a parser that appended to the name or left it
        // alone would be caught.
        result.name = "left over";
        const bool parsed = ParseListingLine(line, result);
        // Must come before the first comparison. A failing QCOMPARE returns from the function at
        // once, and the installed pointer would then outlive the local clock.
        InstallClock(nullptr);
        QCOMPARE(parsed, entry);
        if (!entry)
            return;
        QFETCH(QString, name);
        QFETCH(bool, folder);
        QFETCH(bool, file);
        QFETCH(qint64, size);
        QFETCH(QDateTime, modified);
        QFETCH(QString, id);
        QCOMPARE(result.name, name);
        QCOMPARE(result.folder, folder);
        QCOMPARE(result.file, file);
        QCOMPARE(result.size, size);
        // A missing time is stored as 0.0. Such rows expect an invalid QDateTime and are compared
        // with that number directly, without converting it to a date.
        if (modified.isValid())
            QCOMPARE(FromDateTime(result.modified), modified);
        else
            QCOMPARE(result.modified, 0.0);
        QCOMPARE(result.id, id);
    }
};

QTEST_GUILESS_MAIN(ListingParseTest)
#include "test_listing_parse.moc"
