// Server time conversion, the search date reader and the path and text helpers.
#include "core/util/date_time.h"
#include "core/util/message_box.h"
#include "core/util/text_utils.h"

#include <QLocale>
#include <QTest>

// Checks small conversion and text functions, most of them against tables of inputs with expected
// results. Each slot whose name ends in _data fills rows, and Qt Test runs the slot of the same
// name once per row, reading the columns back with QFETCH by name and type. The slots share no
// state, so their order does not matter. Moments in time are written as fixed QDateTime values and
// never taken from the machine's clock, so the differences come out the same on each run.
class TimeUtilsTest : public QObject {
    Q_OBJECT

private slots:
    void systimeDifference_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<double>("expectedSeconds");
        // The numbers after the code are years since 1900, a month counted from 0, day, hour and
        // minute: 104 0 5 9 15 is 5 January 2004, 09:15. The test's own clock stands at 09:17:30,
        // which is 150 seconds later.
        QTest::newRow("two and a half minutes") << "200 104 0 5 9 15" << 150.0;
        QTest::newRow("minute with trailing blanks") << "200 104 0 5 9 15  " << 150.0;
        // From here on each reply is unusable and must give a difference of 0, which leaves server
        // times unshifted.
        QTest::newRow("error reply") << "500 Unknown command" << 0.0;
        QTest::newRow("a word that is no number") << "200 104 x 5 9 15" << 0.0;
        QTest::newRow("too few numbers") << "200 104 0 5" << 0.0;
        // Month 1 is February, so this asks for 30 February 2004: the numbers all read well and
        // the calendar refuses them.
        QTest::newRow("date that does not exist") << "200 104 1 30 9 15" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
    }
    void systimeDifference() {
        QFETCH(QString, reply);
        QFETCH(double, expectedSeconds);
        const QDateTime now(QDate(2004, 1, 5), QTime(9, 17, 30));
        // The difference is a fraction of a day; dividing by kOneSecond turns it into seconds.
        // Both sides are rounded because such fractions are seldom exact in a double.
        QCOMPARE(qRound(TimeDifferenceFromSystim(reply, now) / kOneSecond), qRound(expectedSeconds));
    }

    void serverTimeShownWithDifference() {
        const QDateTime now(QDate(2004, 1, 5), QTime(9, 17, 30));
        const TDateTime difference = TimeDifferenceFromSystim("200 104 0 5 9 15", now);
        const TDateTime listed = EncodeDateTime(QDate(2004, 1, 5), QTime(8, 0));
        const QLocale locale;
        // The difference is added to the listed time: 08:00 plus 2 min 30 s is 08:02:30, shown as
        // 08:02.
        QCOMPARE(FormatServerTime(difference, listed),
                 locale.toString(QDate(2004, 1, 5), QLocale::ShortFormat) + " " +
                     locale.toString(QTime(8, 2), QLocale::ShortFormat));
        // A listed time of 0 means no time is known; it gives an empty text even though the
        // difference is not 0.
        QCOMPARE(FormatServerTime(difference, 0), QString());
        // A time of exactly midnight shows the date alone, without a clock time.
        QCOMPARE(FormatServerTime(0, EncodeDateTime(QDate(2004, 3, 12), QTime(0, 0))),
                 locale.toString(QDate(2004, 3, 12), QLocale::ShortFormat));
        // Seconds are cut, not rounded: 08:02:59.9 stays 08:02.
        QCOMPARE(FormatServerTime(0, EncodeDateTime(QDate(2004, 1, 5), QTime(8, 2, 59, 900))),
                 locale.toString(QDate(2004, 1, 5), QLocale::ShortFormat) + " " +
                     locale.toString(QTime(8, 2), QLocale::ShortFormat));
    }

    void dateTimeRoundTrip() {
        const QDateTime moment(QDate(1996, 3, 1), QTime(22, 15, 3));
        QCOMPARE(FromDateTime(ToDateTime(moment)), moment);
        // Pins the zero day of TDateTime, 30 December 1899 at midnight, from which the days are
        // counted.
        QCOMPARE(FromDateTime(0), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    }

    void searchDate_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        // Days below ten arrive padded with a second blank, so blanks can not be taken as single
        // separators.
        QTest::newRow("padded day") << "Mon Jan  5 09:15:00 2004"
                                    << QDateTime(QDate(2004, 1, 5), QTime(9, 15));
        QTest::newRow("two-digit day")
            << "Fri Dec 24 23:59:58 2010" << QDateTime(QDate(2010, 12, 24), QTime(23, 59, 58));
        QTest::newRow("month in small letters")
            << "Tue mar 2 01:02:03 1999" << QDateTime(QDate(1999, 3, 2), QTime(1, 2, 3));
        QTest::newRow("unknown month") << "Mon Foo  5 09:15:00 2004" << QDateTime();
        QTest::newRow("impossible day") << "Mon Feb 30 09:15:00 2004" << QDateTime();
        QTest::newRow("wrong separator") << "Mon Jan 5 09-15:00 2004" << QDateTime();
        // With the year missing the text is still accepted, with 1899 in its place. That January
        // lies before the zero day, so this row also takes FromDateTime through a moment earlier
        // than 0.
        QTest::newRow("text ends early: no year read")
            << "Mon Jan 5 09:15:00" << QDateTime(QDate(1899, 1, 5), QTime(9, 15));
        QTest::newRow("too short") << "Mon" << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
    }
    void searchDate() {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const TDateTime parsed = ParseSearchDate(text);
        // An invalid expected value stands for a refused text, which the parser reports as 0. It
        // is compared as a number, since FromDateTime(0) is itself a valid moment.
        if (!expected.isValid())
            QCOMPARE(parsed, 0.0);
        else
            QCOMPARE(FromDateTime(parsed), expected);
    }

    void pathParts_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("folder");
        // In each of these rows folder and last joined give the path again, because the folder
        // keeps its closing slash. The parent drops that slash.
        QTest::newRow("full path") << "/home/u/a.txt"
                                   << "/home/u"
                                   << "a.txt"
                                   << "/home/u/";
        QTest::newRow("bare name") << "a.txt"
                                   << ""
                                   << "a.txt"
                                   << "";
        QTest::newRow("trailing slash") << "/home/u/"
                                        << "/home/u"
                                        << ""
                                        << "/home/u/";
        // Parent and last are empty here; the folder alone still tells the root from an empty
        // path.
        QTest::newRow("root") << "/"
                              << ""
                              << ""
                              << "/";
    }
    void pathParts() {
        QFETCH(QString, path);
        QFETCH(QString, parent);
        QFETCH(QString, last);
        QFETCH(QString, folder);
        QCOMPARE(ParentPath(path), parent);
        QCOMPARE(LastPathPart(path), last);
        QCOMPARE(FolderPart(path), folder);
    }

    void markers() {
        // Markers are found without regard to case, and the text after them keeps its own.
        QCOMPARE(TextAfter("NAME=", "x name=val"), QString("val"));
        QCOMPARE(TextAfter("zz", "abc"), QString());
        // The first of several markers counts. When there is none, TextBefore gives the whole
        // text, while TextAfter gives an empty one.
        QCOMPARE(TextBefore("=", "k=v=w"), QString("k"));
        QCOMPARE(TextBefore("zz", "abc"), QString("abc"));
        QCOMPARE(TextBetween("<B>", "</b>", "a<b>bold</B>c"), QString("bold"));
        QCOMPARE(StripPrefix("/home/u/", "/home/u/x"), QString("x"));
        // Unlike the markers, a prefix must match in case; otherwise the path comes back
        // unchanged.
        QCOMPARE(StripPrefix("/HOME/u/", "/home/u/x"), QString("/home/u/x"));
        QCOMPARE(CollapseSlashes("/a//b///c"), QString("/a/b//c")); // one pass, as the paths are built
    }

    void smallChecks() {
        // U+0663 is an Arabic-Indic digit, which QChar::isDigit would accept; IsDigit must take
        // ASCII digits alone.
        QVERIFY(IsDigit('0') && IsDigit('9') && !IsDigit('a') && !IsDigit(QChar(0x0663)));
        QVERIFY(IsMp3Name("song.MP3"));
        QVERIFY(!IsMp3Name("mp3"));
        QVERIFY(!IsMp3Name("song.mp3.txt"));
    }

    void fitText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");
        QTest::newRow("fits") << "short" << 10 << "short";
        // The dots count towards the width: 7 less 3 leaves four characters, "a lo".
        QTest::newRow("cut with dots") << "a long name" << 7 << "a lo...";
        // The dots are the least that is returned, even where they are wider than the room given.
        QTest::newRow("only dots") << "abcdef" << 2 << "...";
    }
    void fitText() {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, expected);
        const auto oneUnitPerCharacter = [](const QString &s) { return int(s.size()); };
        QCOMPARE(FitText(text, oneUnitPerCharacter, width), expected);
    }

    // Names, paths and replies put into a message: a line longer than the message's limit
    // keeps its beginning and its end around "...", so that no message runs off the
    // screen; short arguments and the message's own text stay whole.
    void messageArgumentsElided_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("expected");
        const QString name = QString(150, 'a') + QString(150, 'z') + ".txt";
        // The limit covers the dots too. What remains is halved, and an odd character goes to the
        // beginning: 97 would split into 49 and 48. The tail's half includes the four characters
        // of ".txt".
        const QString head(kMessageArgumentChars - 3 - (kMessageArgumentChars - 3) / 2, 'a');
        const QString tail = QString((kMessageArgumentChars - 3) / 2 - 4, 'z') + ".txt";
        const QString exact(kMessageArgumentChars, 'e');
        QTest::newRow("short name") << "notes.txt" << QString() << "[notes.txt]";
        QTest::newRow("exactly at the limit") << exact << QString() << "[" + exact + "]";
        QTest::newRow("300-character name") << name << QString() << "[" + head + "..." + tail + "]";
        QTest::newRow("long path and a short reason") << name << "550 Rename failed."
                                                      << "[" + head + "..." + tail + "] 550 Rename failed.";
        // The "550 " before the name is kept and not counted, so the expected first line is four
        // characters longer than the limit. The line break and the second line pass through
        // untouched.
        QTest::newRow("a reply's long line, its short line kept")
            << "a.txt"
            << "550 " + name + "\r\n550 End"
            << "[a.txt] 550 " + head + "..." + tail + "\r\n550 End";
        const QString reason = "The account's user name or password holds a character that a link "
                               "request can not carry, so no link was sent.";
        QTest::newRow("a long sentence stays whole") << reason << QString() << "[" + reason + "]";
        // Cut between the two halves of a character outside the basic plane: it goes whole.
        const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E");
        // The clef takes two UTF-16 units and starts at the last place of the head, so a plain cut
        // would keep its first unit alone. The expected head is therefore one shorter.
        const QString astral = QString(head.size() - 1, 'b') + clef + QString(200, 'c');
        QTest::newRow("no half character")
            << astral << QString()
            << "[" + QString(head.size() - 1, 'b') + "..." + QString(tail.size(), 'c') + "]";
    }
    void messageArgumentsElided() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, expected);
        const QString shown =
            second.isEmpty() ? FormatMessage("[%s]", first) : FormatMessage("[%s] %s", first, second);
        QCOMPARE(shown, expected);
    }
};

QTEST_GUILESS_MAIN(TimeUtilsTest)
#include "test_time_utils.moc"
