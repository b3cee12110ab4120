// Text table, view table, configuration file and cache folder rules.
#include "core/util/config.h"
#include "core/util/log.h"
#include "core/util/message_box.h"
#include "core/util/process_services.h"
#include "core/util/tables.h"
#include "core/util/text_format.h"
#include "scripted_prompts.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Creates the folders above the file if needed and replaces earlier content, so tests can write
// the same file again and again. If the file can't be opened, the check marks the test as failed
// and returns from this function only; the caller goes on.
void Write(const QString &path, const QByteArray &content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

} // namespace

// Checks the text and view tables, the configuration file and the choice of a cache folder against
// small files written for each case. The slots share one temporary program folder. The tables stay
// in memory once they are loaded, so a test that changes the files must reload them, which
// UseTables does. Slots that point the program folder elsewhere set it back at their end, because
// the later ones write to and read from the shared one.
class TablesTest : public QObject {
    Q_OBJECT

    testsupport::TempDir dir_;
    // Ends in a slash, so relative paths such as "data/z2/view.txt" can be appended directly.
    QString folder_;

    // Writes both tables even if a test needs one, so nothing is left over from the test before.
    // The reload comes last, or lookups would go on using the tables already in memory.
    void UseTables(const QByteArray &strings, const QByteArray &view) {
        Write(folder_ + "data/z2/strings.txt", strings);
        Write(folder_ + "data/z2/view.txt", view);
        ReloadTables();
    }

private slots:
    void initTestCase() {
        folder_ = QString::fromStdString(dir_.path().string()) + "/";
        // Has to come before the first lookup, since it decides where the tables are read from.
        SetProgramFolderOverride(folder_);
    }

    void textLookup_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("value keeps later equals signs") << "formula"
                                                        << "a=b=c";
        // The test file ends this line with \r\n. The line ending is dropped completely, while the
        // blanks on both sides of the value stay.
        QTest::newRow("blanks kept") << "padded"
                                     << "  both ends  ";
        QTest::newRow("APPNAME in every occurrence") << "twice"
                                                     << "Quorix and Quorix";
        QTest::newRow("other case of APPNAME stays") << "lower"
                                                     << "$appname stays";
        QTest::newRow("key in other letter case") << "MIXEDCASE"
                                                  << "found";
        // The file has "dup" and then "DUP". Names are compared without regard to case, so the
        // second is a repeat of the first and is ignored.
        QTest::newRow("first line of a name counts") << "dup"
                                                     << "first";
        QTest::newRow("missing key") << "nothere"
                                     << "";
        // The key is the whole text of a line that has no equals sign. Such a line is not an entry
        // with an empty value; it is no entry at all.
        QTest::newRow("line without equals never matches") << "no equals here"
                                                           << "";
    }
    void textLookup() {
        QFETCH(QString, key);
        QFETCH(QString, expected);
        UseTables("formula=a=b=c\npadded=  both ends  \r\ntwice=$APPNAME and $APPNAME\nlower=$appname stays\n"
                  "MixedCase=found\ndup=first\nDUP=second\nno equals here\n",
                  "x=1\n");
        QCOMPARE(GetText(key), expected);
    }

    void missingKeysWarnOnlyWhenAsked() {
        UseTables("a=1\n", "b=2\n");
        LogCapture log;
        // The silent lookup comes first: after the one that warns, the log would contain the name
        // in either case.
        GetText("nope", false);
        QVERIFY(!log.Contains("nope"));
        GetText("nope");
        QVERIFY(log.Contains("Value \"nope\" not found in data/z2/strings.txt"));
        GetView("gone");
        QVERIFY(log.Contains("Can't find \"gone\" in data/z2/view.txt"));
    }

    void messageText_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // The parts are joined with a blank. The missing text0 does not end the search, so text1
        // is still found.
        QTest::newRow("continuation 1 without 0") << "joined"
                                                  << "Main part. Second part.";
        QTest::newRow("all six continuations") << "long"
                                               << "a b c d e f g";
        QTest::newRow("backslash n becomes a line break") << "twolines"
                                                          << "first\r\nsecond";
        // The value ends in a written-out \n. That it is gone from the result shows that line
        // breaks are put in first and the trimming comes afterwards.
        QTest::newRow("trimmed at both ends") << "spaced"
                                              << "inner";
        // The continuations run from text0 to text5, so an entry named text6 is left alone.
        QTest::newRow("continuation 6 is not read") << "seven"
                                                    << "x";
    }
    void messageText() {
        QFETCH(QString, key);
        QFETCH(QString, expected);
        UseTables(
            "joined=Main part.\njoined.text1=Second part.\n"
            "long=a\nlong.text0=b\nlong.text1=c\nlong.text2=d\nlong.text3=e\nlong.text4=f\nlong.text5=g\n"
            "twolines=first\\nsecond\nspaced=  \tinner \\n\nseven=x\nseven.text6=y\n",
            "v=1\n");
        QCOMPARE(GetMessageText(key), expected);
    }

    // The language comes from the table itself, under help.language, and replaces each of the two
    // %LANG marks in the address.
    void localizedText() {
        UseTables("help.language=de\nhelp.url.online=http://127.0.0.1/%LANG/help/%LANG\n", "v=1\n");
        QCOMPARE(GetLocalizedText("help.url.online"), QString("http://127.0.0.1/de/help/de"));
    }

    // A value that can't be used gives 0, which could also be a real value. The complaint in the
    // log is what tells the two apart, so each row states whether one is expected.
    void viewInt_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("complains");
        QTest::newRow("decimal") << "width" << 640 << false;
        QTest::newRow("negative") << "offset" << -12 << false;
        QTest::newRow("hexadecimal after dollar") << "colour" << 0xC08040 << false;
        // The value is "12px". It is refused as a whole and not read as 12.
        QTest::newRow("number followed by letters") << "bad" << 0 << true;
        QTest::newRow("empty value") << "empty" << 0 << true;
        QTest::newRow("missing key") << "absent" << 0 << true;
    }
    void viewInt() {
        QFETCH(QString, key);
        QFETCH(int, expected);
        QFETCH(bool, complains);
        UseTables("t=1\n", "width=640\noffset=-12\ncolour=$C08040\nbad=12px\nempty=\n");
        LogCapture log;
        QCOMPARE(GetViewInt(key), expected);
        QCOMPARE(log.Contains("GetView( " + key + "): not an integer value"), complains);
    }

    void viewHelpers() {
        UseTables("t=1\n", "some=5\nempty=\nlabel=$APPNAME\n");
        QVERIFY(HasView("SOME"));
        // A key with an empty value counts as not there, just like a key that is missing.
        QVERIFY(!HasView("empty"));
        QVERIFY(!HasView("absent"));
        // The fallback of 7 is returned only for the missing key; the next check gets the 5 from
        // the table.
        QCOMPARE(GetViewIntOr("absent", 7), 7);
        QCOMPARE(GetViewIntOr("some", 7), 5);
        QCOMPARE(GetView("label"), QString("Quorix"));
    }

    void messageByKeyFormatsArguments() {
        // The texts have one, two and four places, so the arguments must be put in by position
        // and, for the quota, by type: %.1f turns 8.0 into "8.0" and %d turns 10 into "10".
        UseTables("one=File %s is gone\ntwo=Sent to %s: %s\nquota=%s: %.1f MB of %d MB, %.1f MB free\n",
                  "v=1\n");
        ScriptedPrompts prompts;
        prompts.Answer(MessageResult::Yes);
        QCOMPARE(ShowMessageByKey("one", MessageKind::Warning, MessageButtons::YesNo, "a.txt"),
                 MessageResult::Yes);
        QCOMPARE(ShowMessageByKey("two", MessageKind::Information, MessageButtons::Ok, "x@y", "b.txt"),
                 MessageResult::Cancel); // unscripted: as if the dialog was closed
        QCOMPARE(prompts.messages.size(), 2);
        QCOMPARE(prompts.messages[0].text, QString("File a.txt is gone"));
        QCOMPARE(prompts.messages[0].kind, MessageKind::Warning);
        QCOMPARE(prompts.messages[0].buttons, MessageButtons::YesNo);
        QCOMPARE(prompts.messages[1].text, QString("Sent to x@y: b.txt"));
        QCOMPARE(FormatText(GetText("quota"), {"demo", 8.0, 10, 2.0}),
                 QString("demo: 8.0 MB of 10 MB, 2.0 MB free"));
        // A text with more places than arguments or unknown sequences formats without failing.
        QCOMPARE(FormatText("%s and %s, 100%% %x", {"a"}), QString("a and , 100% %x"));
    }

    void shippedTablesHaveEveryKey() {
        // Switches from the test's own folder to the real tables, found through an environment
        // variable that the test run has to set.
        SetProgramFolderOverride(qEnvironmentVariable("QUORIX_SOURCE_DIR") + "/");
        ReloadTables();
        LogCapture log;
        for (const char *key :
             {"notconnected", "quotastring", "unlimitedquotastring", "cdupitem", "inbox.name", "sharedfolder",
              "connectfail", "relayunreachable", "lostconn", "toomanyconnections", "missingfile",
              "player.name", "dlg.removePassword.notAuthorized", "help.url.online"})
            QVERIFY2(!GetText(key).isEmpty(), key);
        // The results are not looked at. The calls are made for the complaints they would log
        // about a missing or non-numeric value.
        for (const char *key : {"client.width", "listview.fontsize", "progress.barcolor1"})
            GetViewInt(key);
        // Both the warning "not found" and the complaint "not an integer value" contain this word,
        // so one search covers them.
        QVERIFY2(!log.Contains("not"), qPrintable(log.Lines().join('\n')));
        QVERIFY(!GetText("files.popup.exit").contains("$APPNAME"));
        SetProgramFolderOverride(folder_);
    }

    void missingTextTableIsFatal() {
        testsupport::TempDir empty;
        SetProgramFolderOverride(QString::fromStdString(empty.path().string()));
        ReloadTables();
        ScriptedPrompts prompts;
        int fatal = 0;
        // Counts the calls in place of ending the process, so the test can go on after the fatal
        // error.
        SetFatalHandler([&] { ++fatal; });
        QCOMPARE(GetText("anything"), QString());
        QCOMPARE(fatal, 1);
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(prompts.messages[0].text.contains("data/z2/strings.txt\" is missing"));
        GetText("again"); // loaded once per process: no second report
        QCOMPARE(fatal, 1);
        // The handler refers to the local counter, so it must be removed before this function
        // returns.
        SetFatalHandler(nullptr);
        SetProgramFolderOverride(folder_);
        ReloadTables();
    }

    void relayServerFromConfig() {
        // The text for a missing file is needed in the table, because the second half of the test
        // compares the complete message.
        UseTables("missingfile=Missing: %s\n", "v=1\n");
        Write(folder_ + "data/z2/Quorix.cfg", "XPN=storage.example:4443\ncache=/nowhere\n");
        QCOMPARE(ReadRelayServer(), QString("storage.example:4443"));
        QFile::remove(folder_ + "data/z2/Quorix.cfg");
        ScriptedPrompts prompts;
        // Without the file the result is empty and the user is told once, with the full path of
        // the file.
        QCOMPARE(ReadRelayServer(), QString());
        QCOMPARE(prompts.Keys(), QStringList{"missingfile"});
        QCOMPARE(prompts.messages[0].text, "Missing: " + folder_ + "data/z2/Quorix.cfg");
    }

    // The rows show the order of choice: TEMP goes before TMP, both go before the value from the
    // configuration file, and the per-user cache comes last. References to other variables are
    // resolved, so $BASE/tmp with BASE=/srv/u gives /srv/u/tmp.
    void cacheFolderRules_data() {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("cacheValue");
        QTest::addColumn<QString>("expected");
        QTest::newRow("TEMP with a reference")
            << QStringList{"TEMP=$BASE/tmp", "BASE=/srv/u", "TMP=/other"} << "/c"
            << "/srv/u/tmp/0_1";
        QTest::newRow("TEMP with braces") << QStringList{"TEMP=${BASE}x", "BASE=/b"} << ""
                                          << "/bx/0_1";
        QTest::newRow("TMP when TEMP unset") << QStringList{"TMP=/t"} << "/c"
                                             << "/t/0_1";
        // A folder named in the configuration file is used as it stands, while the other sources
        // get "/0_1" appended.
        QTest::newRow("cache value unchanged") << QStringList{} << "/var/cache/q"
                                               << "/var/cache/q";
        QTest::newRow("XDG default") << QStringList{"XDG_CACHE_HOME=/x"} << ""
                                     << "/x/Quorix/0_1";
    }
    void cacheFolderRules() {
        QFETCH(QStringList, environment);
        QFETCH(QString, cacheValue);
        QFETCH(QString, expected);
        QProcessEnvironment env;
        // Splits at the first equals sign only; later ones would stay in the value.
        for (const QString &pair : environment)
            env.insert(pair.section('=', 0, 0), pair.section('=', 1));
        QCOMPARE(CacheFolderFor(env, cacheValue), expected);
    }

    void readConfigCreatesPrivateCache() {
        Write(folder_ + "data/z2/Quorix.cfg", "xpn=h\n");
        testsupport::TempDir temp;
        QProcessEnvironment env;
        env.insert("TEMP", QString::fromStdString(temp.path().string()));
        const ConfigResult result = ReadConfigFile(env);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.cacheFolder, QString::fromStdString(temp.path().string()) + "/0_1");
        struct stat info {};
        QCOMPARE(stat(QFile::encodeName(result.cacheFolder).constData(), &info), 0);
        // The mask leaves the permission bits and drops the file type. 0700 means that the owner
        // alone may enter, read and write.
        QCOMPARE(info.st_mode & 0777, 0700u);
    }

    // Each kind is a way in which the cache path can already be taken before the client starts;
    // reason is a part of the refusal text.
    void cacheRefusals_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("open to others") << "open"
                                        << "open to other users";
        QTest::newRow("owned by someone else") << "foreign"
                                               << "belongs to another user";
        QTest::newRow("a link to a folder") << "link"
                                            << "is not a folder";
        QTest::newRow("a file") << "file"
                                << "is not a folder";
    }
    void cacheRefusals() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        testsupport::TempDir temp;
        const QString cache = QString::fromStdString(temp.path().string()) + "/0_1";
        const QByteArray path = QFile::encodeName(cache);
        if (kind == "open") {
            QCOMPARE(mkdir(path.constData(), 0777), 0);
            // mkdir takes the bits of the umask away, so with a umask of 022 the folder would be
            // 0755. chmod is not subject to it and opens the folder fully.
            chmod(path.constData(), 0777);
        } else if (kind == "foreign") {
            QCOMPARE(mkdir(path.constData(), 0700), 0);
            // Only root may give a folder to another user, so without root this row is skipped and
            // not failed.
            if (geteuid() != 0)
                QSKIP("changing a folder's owner needs root");
            QCOMPARE(chown(path.constData(), 65534, 65534), 0);
        } else if (kind == "link") {
            QVERIFY(QDir().mkdir(QString::fromStdString(temp.path().string()) + "/real"));
            // The link leads to a real folder and is refused all the same: the path itself has to
            // be a folder, whatever it points to.
            QCOMPARE(symlink((temp.path().string() + "/real").c_str(), path.constData()), 0);
        } else {
            Write(cache, "x");
        }
        Write(folder_ + "data/z2/Quorix.cfg", "xpn=h\n");
        QProcessEnvironment env;
        env.insert("TEMP", QString::fromStdString(temp.path().string()));
        QString why;
        QVERIFY(!PrepareCacheFolder(cache, &why));
        QVERIFY2(why.contains(reason), qPrintable(why));
        // The refusal names the folder, so the user can tell which one to look at.
        QVERIFY(why.contains(cache));

        // The client still starts: the refused folder is logged and the per-user cache serves.
        testsupport::TempDir userCache;
        // Added for the second half, as the place to fall back to. TEMP stays set, so the refused
        // folder is still the first choice.
        env.insert("XDG_CACHE_HOME", QString::fromStdString(userCache.path().string()));
        LogCapture log;
        const ConfigResult result = ReadConfigFile(env);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.cacheFolder, QString::fromStdString(userCache.path().string()) + "/Quorix/0_1");
        // The log must carry the same text that PrepareCacheFolder gave above, so the reason for
        // the change of folder is not lost.
        QVERIFY(log.Contains(why));
        QVERIFY(log.Contains("Using the per-user cache folder"));
        struct stat info {};
        QCOMPARE(stat(QFile::encodeName(result.cacheFolder).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0700u);
    }

    void refusedUserCacheFails() {
        // With nothing usable at all the configuration is not OK, and says why.
        testsupport::TempDir temp;
        const QString cache = QString::fromStdString(temp.path().string()) + "/Quorix/0_1";
        QVERIFY(QDir().mkpath(cache));
        // The digits are Qt's permission flags in hexadecimal, not the octal of chmod. Each 7 is
        // read, write and execute, for owner, user, group and others.
        QFile::setPermissions(cache, QFileDevice::Permissions(0x7777));
        Write(folder_ + "data/z2/Quorix.cfg", "xpn=h\n");
        QProcessEnvironment env;
        // TEMP and TMP are not set and the file names no cache, so the per-user folder is the
        // first choice and nothing is left to fall back to.
        env.insert("XDG_CACHE_HOME", QString::fromStdString(temp.path().string()));
        const ConfigResult result = ReadConfigFile(env);
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains("open to other users"), qPrintable(result.error));
    }

    void configMissingFails() {
        // Earlier tests leave this file behind, so it is removed here to make the case hold in any
        // order.
        QFile::remove(folder_ + "data/z2/Quorix.cfg");
        QVERIFY(!ReadConfigFile(QProcessEnvironment()).ok);
    }
};

QTEST_GUILESS_MAIN(TablesTest)
#include "test_tables.moc"
