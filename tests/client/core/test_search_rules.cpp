// The search page's rules without a server: the results file, the rows and their texts,
// which matches are listed, and the order of the list.
#include "core/listing/folder_listing.h"
#include "core/listing/size_text.h"
#include "core/search/search_result.h"
#include "core/search/search_rows.h"
#include "core/util/log.h"
#include "core/util/process_services.h"
#include "core/util/tables.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds a match without the reader. The path is stored as given, so a test that needs the
// reader's form must call NormaliseSearchPath itself. A date of 0 stands for no date.
TZpSearchResult Match(const QString &name, const QString &path, bool folder = false, qint64 size = 0,
                      TDateTime date = 0) {
    TZpSearchResult result;
    result.filename = name;
    result.path = path;
    result.isDirectory = folder;
    result.size = size;
    result.date = date;
    return result;
}

// The header ends in "\r\n", while the body brings its own line ends. Sections with "\n" bodies
// therefore mix both kinds in one file, and the reader has to accept that.
QByteArray Section(int index, const QByteArray &body) {
    return "[" + QByteArray::number(index) + "]\r\n" + body;
}

} // namespace

// The tests go through the rules in the order the data takes: text to matches in
// ReadSearchResults, matches to rows in SearchRowFor and ListSearchResults, then the order in
// SortSearchRows. No session is needed. names_ is left as constructed and only serves the row
// functions, which ask for a listing.
class SearchRulesTest : public QObject {
    Q_OBJECT

    FolderListing names_;

private slots:
    void initTestCase() {
        SetProgramFolderOverride(qEnvironmentVariable("QUORIX_SOURCE_DIR") + "/");
        ReloadTables();
        // Expected texts are built with the same GetText as the real ones. If the tables were not
        // loaded, both sides could be empty and agree without showing anything.
        QVERIFY(!GetText("searchresult").isEmpty());
    }

    void pathNormalisation_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("normalised");
        // The server writes paths relative to the home folder. The leading dot goes and the slash
        // stays, so "./Music" becomes "/Music", and "." alone becomes "/".
        QTest::newRow("dot") << "."
                             << "/";
        QTest::newRow("dot slash") << "./Music"
                                   << "/Music";
        QTest::newRow("dot slash deep") << "./Music/Rock"
                                        << "/Music/Rock";
        // A missing path and the top folder are the same thing to the rows: both read as "/".
        QTest::newRow("empty") << ""
                               << "/";
        QTest::newRow("already full") << "/Music"
                                      << "/Music";
        // Only a single dot at the start is taken off. "../x" is not shortened to "./x" or
        // resolved.
        QTest::newRow("two dots stay") << "../x"
                                       << "../x";
    }
    void pathNormalisation() {
        QFETCH(QString, path);
        QFETCH(QString, normalised);
        QCOMPARE(NormaliseSearchPath(path), normalised);
    }

    // The file as the server writes it: every field read, dates with the blank before a
    // one-digit day, the folder's own path.
    void readsTheServersFile() {
        // Blank lines between the sections and "\r\n" line ends are part of the format. The time
        // in the file has no zone, and the reader takes it over as it is.
        const QByteArray text = "[general]\r\ncount=2\r\n\r\n" +
                                Section(0, "type=0\r\nfilename=song.mp3\r\npath=./Music\r\nsize=12345\r\n"
                                           "date=Mon Jan  5 09:15:00 2004\r\nisDirectory=0\r\n") +
                                "\r\n" +
                                Section(1, "type=1\r\nfilename=Rock\r\npath=./Music/Rock\r\nsize=0\r\n"
                                           "date=Tue Feb 10 23:59:01 2015\r\nisDirectory=1\r\n");
        const QList<TZpSearchResult> results = ReadSearchResults(text);
        QCOMPARE(results.size(), 2);
        QCOMPARE(results[0].filename, "song.mp3");
        // The reader has already normalised the path, so later code never sees the "./" form from
        // a file.
        QCOMPARE(results[0].path, "/Music");
        QCOMPARE(results[0].size, 12345);
        QCOMPARE(results[0].isDirectory, false);
        // The day is written as "Jan  5", with two blanks. A date format that expects a single
        // blank would fail here but not on the second match, "Feb 10".
        QCOMPARE(FromDateTime(results[0].date), QDateTime(QDate(2004, 1, 5), QTime(9, 15)));
        QCOMPARE(results[1].type, 1);
        // For a folder match the path includes the folder's own name. The row code relies on this
        // when it splits the two.
        QCOMPARE(results[1].path, "/Music/Rock");
        QCOMPARE(results[1].isDirectory, true);
        QCOMPARE(FromDateTime(results[1].date), QDateTime(QDate(2015, 2, 10), QTime(23, 59, 1)));
    }

    // Names and paths as the server wrote them: blanks at either end and quotes belong to
    // the name (" notes.txt" is another file than "notes.txt"); only the line end goes.
    void namesKeptExactly_data() {
        // A general ini reader would trim the blanks and remove the quotes. A name changed in that
        // way would no longer open the file on the server.
        QTest::addColumn<QByteArray>("lines"); // the section's lines as the server writes them
        QTest::addColumn<QString>("filename");
        QTest::addColumn<QString>("path");
        QTest::newRow("blank before the name")
            << QByteArray("filename= notes.txt\r\npath=./Docs\r\n") << " notes.txt"
            << "/Docs";
        QTest::newRow("blanks after the name")
            << QByteArray("filename=notes.txt  \r\npath=./Docs\r\n") << "notes.txt  "
            << "/Docs";
        QTest::newRow("quoted name") << QByteArray("filename=\"a b\"\r\npath=./Docs\r\n") << "\"a b\""
                                     << "/Docs";
        // Here the lines end in "\n" alone, and a quote without its partner does not swallow the
        // next line.
        QTest::newRow("a quote at the start only") << QByteArray("filename=\"draft\npath=.\n") << "\"draft"
                                                   << "/";
        // "./ Old " becomes "/ Old ": the dot goes, but the blanks on either side of the name
        // stay, and so the path still leads to the folder.
        QTest::newRow("blanks in the folder's name")
            << QByteArray("filename=a.txt\r\npath=./ Old \r\n") << "a.txt"
            << "/ Old ";
        // The line is split at its first "=", so what follows may hold more of them.
        QTest::newRow("an equals sign in the name") << QByteArray("filename=x=y\r\npath=.\r\n") << "x=y"
                                                    << "/";
    }
    void namesKeptExactly() {
        QFETCH(QByteArray, lines);
        QFETCH(QString, filename);
        QFETCH(QString, path);
        const QList<TZpSearchResult> results =
            ReadSearchResults("[general]\r\ncount=1\r\n" + Section(0, lines));
        QCOMPARE(results.size(), 1);
        QCOMPARE(results[0].filename, filename);
        QCOMPARE(results[0].path, path);
    }

    // Outside input: whatever the file holds, the reader keeps what it can, logs the rest,
    // and never reads more than its bound.
    void brokenFiles_data() {
        // logged says whether the reader must mention a problem. It is compared both ways, so a
        // file without one has to leave the log free of such lines.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("names"); // the matches read, in order
        QTest::addColumn<bool>("logged");
        const QByteArray a = Section(0, "filename=a\n");
        QTest::newRow("empty file") << QByteArray() << QStringList() << false;
        // The count decides how many sections are looked for. Without it none is read, even though
        // section 0 is there, and this is not logged.
        QTest::newRow("no count") << a << QStringList() << false;
        QTest::newRow("count not a number") << "[general]\ncount=lots\n" + a << QStringList() << true;
        QTest::newRow("negative count") << "[general]\ncount=-3\n" + a << QStringList() << true;
        // Section and key names are matched without regard to letter case, and [general] may stand
        // after the sections it counts.
        QTest::newRow("count after the sections") << a + "[General]\nCOUNT=1\n" << QStringList{"a"} << false;
        // Sections are looked up by index from 0 to count - 1. The gap at 1 is logged, and the
        // reading goes on to 2 instead of stopping.
        QTest::newRow("missing section")
            << "[general]\ncount=3\n" + a + Section(2, "filename=c\n") << QStringList{"a", "c"} << true;
        // "[0" is not closed and opens no section, so the "filename=x" after it is not taken as
        // the name of match 0. Lines without a key or an "=" are passed over without a log line.
        QTest::newRow("broken lines")
            << QByteArray("[general]\ncount=2\n[0\nfilename=x\n=y\ngarbage\n[0]\nfilename=a\n"
                          "[1]\n\x01\x02\nfilename=b\n")
            << QStringList{"a", "b"} << false;
        // When a key is repeated, the first value stays and the later one is ignored.
        QTest::newRow("first key counts")
            << QByteArray("[general]\ncount=1\n[0]\nfilename=a\nfilename=b\n") << QStringList{"a"} << false;
        // A match without a name could not be shown or opened, so it is dropped and logged. The
        // next one keeps its place.
        QTest::newRow("no name") << QByteArray("[general]\ncount=2\n[0]\npath=./x\n[1]\nfilename=b\n")
                                 << QStringList{"b"} << true;
        // A name with a slash would lead to another folder than the path says. The match is
        // dropped whole, not cut to its last part.
        QTest::newRow("name with a slash")
            << QByteArray("[general]\ncount=2\n[0]\nfilename=../../etc/passwd\n[1]\nfilename=b\n")
            << QStringList{"b"} << true;
        // Two cases in one file: a carriage return within the name, and an escape character in the
        // path of the second match. Either one is enough to drop the match, so nothing is left.
        QTest::newRow("control characters")
            << QByteArray("[general]\ncount=2\n[0]\nfilename=a\rDELE x\n[1]\nfilename=b\n"
                          "path=./x\x1b[2J\n")
            << QStringList() << true;
        // The index does not fit into 32 bits. It must not wrap round to a small number and take
        // the place of section 0, which is still read.
        QTest::newRow("huge index ignored")
            << "[general]\ncount=1\n[99999999999]\nfilename=z\n" + a << QStringList{"a"} << false;
    }
    void brokenFiles() {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, names);
        QFETCH(bool, logged);
        LogCapture log;
        QStringList read;
        for (const TZpSearchResult &result : ReadSearchResults(text))
            read << result.filename;
        QCOMPARE(read, names);
        QCOMPARE(log.Contains("Search results:"), logged);
    }

    // Values that do not read are empty or zero; the match stays.
    void badValuesReadAsZero() {
        // Only a bad name or path costs the whole match. The other fields fall back to a value the
        // rows can show.
        LogCapture log;
        const QList<TZpSearchResult> results = ReadSearchResults(
            "[general]\ncount=1\n[0]\nfilename=a\ntype=x\nsize=-5\ndate=yesterday\nisDirectory=maybe\n");
        QCOMPARE(results.size(), 1);
        QCOMPARE(results[0].type, 0);
        QCOMPARE(results[0].size, 0);
        QCOMPARE(results[0].date, 0.0);
        QCOMPARE(results[0].isDirectory, false);
        // The file has no path line at all. That gives "/" and is not a problem to be logged.
        QCOMPARE(results[0].path, "/");
        // One line each for type, size, date and isDirectory.
        QCOMPARE(log.CountContaining("Search results:"), 4);
    }

    // A count far beyond the bound reads the bound; a file with a problem on every line
    // logs a bounded number of lines.
    void hugeCountIsBounded() {
        // This count does not fit into 32 bits either, but it is a number. It is cut to the bound,
        // whereas "lots" or -3 gives no matches.
        QByteArray text = "[general]\ncount=99999999999\n";
        for (int i = 0; i < 3; ++i)
            text += Section(i, "filename=f" + QByteArray::number(i) + "\n");
        // Indexes run from 0 to kMaxSearchResults - 1, so this is the first section past the
        // bound, and it must not be read.
        text += Section(kMaxSearchResults, "filename=beyond\n");
        LogCapture log;
        QElapsedTimer timer;
        timer.start();
        const QList<TZpSearchResult> results = ReadSearchResults(text);
        QCOMPARE(results.size(), 3);
        QVERIFY(log.Contains(QString::number(kMaxSearchResults)));
        // Nearly every index up to the bound has no section here. One log line for each would
        // flood the log, so the reader has to stop reporting after a few.
        QVERIFY(log.Lines().size() < 20);
        // A wide limit, meant to catch a lookup that goes through the whole text again for each
        // index, not to measure speed.
        QVERIFY(timer.elapsed() < 5000);
    }

    void manyMatchesReadInOrder() {
        // Five more than the bound, written from the highest index down. The matches must come out
        // by index and not by their place in the file, and the last five must be missing.
        QByteArray text = "[general]\ncount=" + QByteArray::number(kMaxSearchResults + 5) + "\n";
        for (int i = kMaxSearchResults + 4; i >= 0; --i)
            text += Section(i, "filename=f" + QByteArray::number(i) + "\n");
        const QList<TZpSearchResult> results = ReadSearchResults(text);
        QCOMPARE(results.size(), kMaxSearchResults);
        QCOMPARE(results.first().filename, "f0");
        // The last match kept has the index kMaxSearchResults - 1, so the cut falls at the end and
        // not at the start.
        QCOMPARE(results.last().filename, "f" + QString::number(kMaxSearchResults - 1));
    }

    void unreadableFileGivesNothing() {
        QTemporaryDir dir;
        LogCapture log;
        // A file that cannot be opened gives the same empty list as a file without matches. Only
        // the log tells the two apart.
        QVERIFY(ReadSearchResultsFile(dir.path() + "/missing.ini").isEmpty());
        QVERIFY(log.Contains("cannot read"));
    }

    // The row texts: the folder in display form, folder matches split into their name and
    // the folder above, sizes only for files.
    void rowTexts_data() {
        // folderText is the place shown beside the name. For a file it is the path itself, for a
        // folder match the path without its last part.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path"); // as the results file gives it
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("folderText");
        const QString shared = GetText("sharedfolder");
        QTest::newRow("file at the top") << "a.txt"
                                         << "." << false << "a.txt"
                                         << "/";
        QTest::newRow("file in a folder") << "a.txt"
                                          << "./Music" << false << "a.txt"
                                          << "/Music";
        QTest::newRow("file deep") << "a.txt"
                                   << "./Music/Rock" << false << "a.txt"
                                   << "/Music/Rock";
        // The path "/Music/Rock" already holds the match's own name. The caption takes the last
        // part and the folder column the rest, "/Music".
        QTest::newRow("folder match") << "Rock"
                                      << "./Music/Rock" << true << "Rock"
                                      << "/Music";
        // Taking "Music" off "/Music" must leave "/" and not an empty text.
        QTest::newRow("folder at the top") << "Music"
                                           << "./Music" << true << "Music"
                                           << "/";
        // This folder name is never shown as it is. It is replaced by the text from the table, in
        // the path and, in the next row, as the caption of the folder itself.
        QTest::newRow("shared folder") << "a.txt"
                                       << "./_XyAQ23__9ui" << false << "a.txt"
                                       << "/" + shared;
        QTest::newRow("shared folder match") << "_XyAQ23__9ui"
                                             << "./_XyAQ23__9ui" << true << shared << "/";
        QTest::newRow("below the shared folder") << "b"
                                                 << "./_XyAQ23__9ui/Sub" << false << "b"
                                                 << "/" + shared + "/Sub";
    }
    void rowTexts() {
        QFETCH(QString, name);
        QFETCH(QString, path);
        QFETCH(bool, folder);
        QFETCH(QString, caption);
        QFETCH(QString, folderText);
        // Each row gets a size of 2048, folders too, so that the empty size text of a folder
        // cannot come from a size of 0.
        const SearchRow row = SearchRowFor(Match(name, NormaliseSearchPath(path), folder, 2048), names_, 0);
        QCOMPARE(row.caption, caption);
        QCOMPARE(row.folder, folderText);
        QCOMPARE(row.size, folder ? QString() : FormatSize(2048));
        // The row keeps the server's own name beside the caption. For the shared folder the two
        // differ, and only the server's name is of use in a command.
        QCOMPARE(row.result.filename, name);
    }

    // The date in local time: the server's time plus the session's difference.
    void dateTextUsesTheTimeDifference() {
        // A TDateTime counts in days, so a difference of two hours is 2.0 / 24. The server's 10:30
        // becomes 12:30.
        const TDateTime server = EncodeDateTime(QDate(2020, 3, 4), QTime(10, 30));
        const SearchRow row = SearchRowFor(Match("a", "/", false, 1, server), names_, 2.0 / 24);
        QCOMPARE(row.date, FormatServerTime(0, EncodeDateTime(QDate(2020, 3, 4), QTime(12, 30))));
        // A date of 0 means that none is known and gives an empty text. Adding the difference
        // first would turn it into two hours past day zero and show a false date.
        QVERIFY(SearchRowFor(Match("a", "/"), names_, 2.0 / 24).date.isEmpty());
    }

    // A match whose path is "Inbox" shows only when the Inbox's name holds the search
    // text without its wildcards.
    void inboxPattern_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("searchText");
        QTest::addColumn<bool>("listed");
        const QString inbox = GetText("inbox.name");
        // With only wildcards nothing is left to look for. That counts as no match with the
        // Inbox's name, although an empty text is contained in any text.
        QTest::newRow("star alone") << "Inbox"
                                    << "*" << false;
        QTest::newRow("wildcards only") << "Inbox"
                                        << "*?*" << false;
        // Takes the second and third letters of the name in the table, so the row holds in any
        // language. For a name "Inbox" the search text would be "*nb?".
        QTest::newRow("part with wildcards") << "Inbox"
                                             << "*" + inbox.mid(1, 2) + "?" << true;
        QTest::newRow("whole name") << "Inbox" << inbox << true;
        // The added "x" makes the text longer than the name, so it cannot be contained in it,
        // whatever the letter case.
        QTest::newRow("other case") << "Inbox" << inbox.toUpper() + "x" << false;
        QTest::newRow("not in the name") << "Inbox"
                                         << "zzz*" << false;
        // Only the bare path "Inbox" falls under the rule. With a slash in front, or in small
        // letters as in the next row, it is an ordinary folder and its matches are listed.
        QTest::newRow("other path") << "/Inbox"
                                    << "*" << true;
        QTest::newRow("other letter case") << "inbox"
                                           << "*" << true;
    }
    void inboxPattern() {
        QFETCH(QString, path);
        QFETCH(QString, searchText);
        QFETCH(bool, listed);
        QCOMPARE(IsListedSearchResult(Match("mail.txt", path), searchText), listed);
    }

    // Counts are of the rows listed, not of the file's matches.
    void countsAreOfListedRows() {
        const QList<TZpSearchResult> results = {Match("a", "/"), Match("Music", "/Music", true),
                                                Match("hidden", "Inbox"), Match("Rock", "/Music/Rock", true)};
        // "hidden" lies in the Inbox and "*" does not bring it out. Of four matches 1 file and 2
        // folders remain.
        const SearchRows listed = ListSearchResults(results, "*", names_, 0);
        QCOMPARE(listed.files, 1);
        QCOMPARE(listed.folders, 2);
        QCOMPARE(listed.rows.size(), 3);
        // The rows keep the order of the matches, and the one left out leaves no gap: Rock was
        // fourth and is now third.
        QCOMPARE(listed.rows[2].caption, "Rock");
    }

    // A click on the column already sorted by turns the direction round. A click on another one
    // only changes the column, so a list sorted downwards stays that way.
    void headerClicks() {
        SearchSort sort;
        QCOMPARE(sort.column, 0);
        QVERIFY(sort.ascending);
        sort.HeaderClicked(0);
        QVERIFY(!sort.ascending);
        sort.HeaderClicked(3); // another column keeps the direction
        QCOMPARE(sort.column, 3);
        QVERIFY(!sort.ascending);
        sort.HeaderClicked(3);
        QVERIFY(sort.ascending);
    }

    // Each column's order, and the click on the date column twice: newest first, then
    // oldest first.
    void sortOrders() {
        const TDateTime day = EncodeDateTime(QDate(2020, 1, 1), QTime(0, 0));
        // The values are chosen so that the columns disagree: by name Alpha, beta, gamma; by
        // folder a, b, C; by size 10, 20, 30; and the latest date belongs to Alpha. Adding 1 to a
        // date adds a day.
        QList<SearchRow> rows = {SearchRowFor(Match("beta", "./b", false, 30, day + 1), names_, 0),
                                 SearchRowFor(Match("Alpha", "./C", false, 10, day + 3), names_, 0),
                                 SearchRowFor(Match("gamma", "./a", false, 20, day + 2), names_, 0)};
        // The rows are captured by reference, so each call gives the order after the latest sort.
        const auto captions = [&rows] {
            QStringList list;
            for (const SearchRow &row : rows)
                list << row.caption;
            return list;
        };
        SearchSort sort;
        SortSearchRows(rows, sort);
        QCOMPARE(captions(), (QStringList{"Alpha", "beta", "gamma"}));
        sort.HeaderClicked(1);
        SortSearchRows(rows, sort);
        // By folder, "C" comes after "a" and "b". A comparison by character code would put the
        // capital letter first, so letter case is ignored.
        QCOMPARE(captions(), (QStringList{"gamma", "beta", "Alpha"}));
        sort.HeaderClicked(3);
        SortSearchRows(rows, sort);
        // For the date column the ascending direction means newest first: day + 3, day + 2, day +
        // 1.
        QCOMPARE(captions(), (QStringList{"Alpha", "gamma", "beta"}));
        sort.HeaderClicked(2);
        SortSearchRows(rows, sort);
        // By size upwards, 10, 20, 30. This happens to be the same order as by date, and it is the
        // second click that tells the columns apart from an unsorted list.
        QCOMPARE(captions(), (QStringList{"Alpha", "gamma", "beta"}));
        sort.HeaderClicked(2);
        SortSearchRows(rows, sort);
        QCOMPARE(captions(), (QStringList{"beta", "gamma", "Alpha"}));
        // A row must compare equal to itself in the descending direction too. If turning the
        // direction round made equal rows unequal, the sort would have no consistent order to work
        // with.
        QVERIFY(CompareSearchRows(rows[0], rows[0], 0, false) == 0);
    }
};

QTEST_GUILESS_MAIN(SearchRulesTest)
#include "test_search_rules.moc"
