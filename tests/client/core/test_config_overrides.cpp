// The user's and the machine's settings files over the shipped configuration: which server
// address the relay is given, and what a broken file does.
#include "core/util/config.h"
#include "core/util/config_overrides.h"
#include "core/util/log.h"
#include "core/util/process_services.h"
#include "scripted_prompts.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Path under the sandbox -> content, or one of the markers below for what is not a file.
using Files = QMap<QString, QByteArray>;
// A row's content is compared with these texts as a whole, so a real settings file must never
// consist of exactly one of them.
const QByteArray kFolder = "<a folder>";
const QByteArray kDanglingLink = "<a link to nothing>";
const QByteArray kPipe = "<a pipe>";
const QByteArray kUnreadable = "<unreadable>";
const QByteArray kOversized = "<over the size limit>";
const QByteArray kPackaged = "<the package's machine file>";

const QString shipped = "program/data/z2/Quorix.cfg";
const QString user = "user/Quorix/Quorix.cfg";         // in $XDG_CONFIG_HOME
const QString home = "home/.config/Quorix/Quorix.cfg"; // the default without it
const QString machine = "machine/Quorix/Quorix.cfg";   // in the first folder of $XDG_CONFIG_DIRS
const QString machine2 = "machine2/Quorix/Quorix.cfg";
// The environment of most rows ("@" is the sandbox).
const QStringList usual{"HOME=@/home", "XDG_CONFIG_HOME=@/user", "XDG_CONFIG_DIRS=@/machine:@/machine2"};

// Gives an empty array when the file can't be opened, for instance when QUORIX_SOURCE_DIR is not
// set. packagedMachineFileShowsTheDefaults is the test that insists on content.
QByteArray PackagedMachineFile() {
    QFile file(qEnvironmentVariable("QUORIX_SOURCE_DIR") + "/packaging/client/machine-settings.cfg");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Tests that read through the process environment share one order: init makes an empty sandbox,
// Add fills it, SetEnvironment points the variables into it, and only then is the configuration
// read. The rows give each source its own value (shipped:1, machine:2, user:3, home:4,
// machine2:5), so a wrong result names the file it came from.
class ConfigOverridesTest : public QObject {
    Q_OBJECT

    std::optional<testsupport::TempDir> dir_;

    // Plain joining, so Path("") ends in a slash; callers that need the bare folder chop it off.
    // Valid only between init and cleanup, while dir_ holds a folder.
    QString Path(const QString &relative) const {
        return QString::fromStdString(dir_->path().string()) + "/" + relative;
    }

    // Creates the parent folders first, then the entry itself. A failing check marks the test as
    // failed but returns only from Add; the calling test goes on.
    void Add(const Files &files) {
        for (auto file = files.begin(); file != files.end(); ++file) {
            const QString path = Path(file.key());
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            const QByteArray encoded = QFile::encodeName(path);
            if (file.value() == kFolder) {
                QVERIFY(QDir().mkpath(path));
            } else if (file.value() == kDanglingLink) {
                // The target is relative and so resolved beside the link, where no row creates
                // anything called "nowhere".
                QCOMPARE(symlink("nowhere", encoded.constData()), 0);
            } else if (file.value() == kPipe) {
                // A plain blocking open of a pipe for reading waits until somebody writes. Nobody
                // does here, so a reader that opened it before looking at its type would hang.
                QCOMPARE(mkfifo(encoded.constData(), 0600), 0);
            } else {
                // A copy, because the marker in file.value() is still needed after the content has
                // been replaced.
                QByteArray content = file.value();
                // The oversized file is a comment as long as the limit, then a valid setting, 12
                // bytes over in all. Were the size not checked, it would parse well and give
                // user:3. The unreadable one is likewise valid text, so only its permissions can
                // keep it out.
                if (content == kPackaged)
                    content = PackagedMachineFile();
                else if (content == kOversized)
                    content = QByteArray(kMaxConfigOverrideBytes, '#') + "\nxpn=user:3\n";
                else if (content == kUnreadable)
                    content = "xpn=user:3\n";
                QFile out(path);
                QVERIFY(out.open(QIODevice::WriteOnly));
                QCOMPARE(out.write(content), content.size());
                out.close();
                // Comes after writing and closing, since a file without permissions could not be
                // opened for writing.
                if (file.value() == kUnreadable)
                    QVERIFY(QFile::setPermissions(path, {}));
            }
        }
    }

    // Sets exactly the variables named (HOME and the XDG ones), "@" being the sandbox.
    void SetEnvironment(const QStringList &variables) {
        // Cleared first, so that neither the developer's own settings nor those of the previous
        // row leak into this one.
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
            qunsetenv(name);
        // Only the first "=" separates name and value. The sandbox goes in without its final
        // slash: "@/home" becomes "<sandbox>/home".
        for (const QString &variable : variables)
            qputenv(variable.section('=', 0, 0).toUtf8(),
                    QFile::encodeName(variable.section('=', 1).replace("@", Path("").chopped(1))));
    }

private slots:
    // Qt Test calls this before each test function and, for those with data, before each row, so
    // no row sees the files of another.
    void init() {
        dir_.emplace();
        SetProgramFolderOverride(Path("program/"));
        // Relative folders in the variables would be found from here; they must not count.
        QVERIFY(QDir::setCurrent(Path("")));
    }
    void cleanup() {
        SetProgramFolderOverride({});
        dir_.reset();
    }

    void serverAddress_data() {
        QTest::addColumn<Files>("files");
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("logged"); // a line the log must hold; empty: no file left out
        const QByteArray defaults = "xpn=shipped:1\n";
        QTest::newRow("shipped only") << Files{{shipped, defaults}} << usual << "shipped:1"
                                      << "";
        QTest::newRow("machine over shipped")
            << Files{{shipped, defaults}, {machine, "xpn=machine:2\n"}} << usual << "machine:2"
            << "";
        QTest::newRow("user over machine")
            << Files{{shipped, defaults}, {machine, "xpn=machine:2\n"}, {user, "xpn=user:3\n"}} << usual
            << "user:3"
            << "";
        // The user's file being present must not hide the machine's xpn: cache comes from the one,
        // xpn from the other.
        QTest::newRow("key by key: the user sets only the cache")
            << Files{{shipped, "cache=/c\nxpn=shipped:1\n"},
                     {machine, "xpn=machine:2\n"},
                     {user, "cache=/u\n"}}
            << usual << "machine:2"
            << "";
        // Of two lines for the same name the first counts: "XPN = user:3" is matched without
        // regard to case and trimmed of blanks and the carriage return, and second:9 is ignored.
        QTest::newRow("comments, a section, blanks around the value, the name's case")
            << Files{{shipped, defaults},
                     {user, "# mine\n; also a comment\n[Quorix]\n\n  XPN = user:3  \r\nxpn=second:9\n"}}
            << usual << "user:3"
            << "";
        QTest::newRow("the package's machine file changes nothing")
            << Files{{shipped, defaults}, {machine, kPackaged}} << usual << "shipped:1"
            << "";
        // The file in user/ is a decoy here: user:3 would mean that a folder no variable names was
        // read.
        QTest::newRow("XDG_CONFIG_HOME unset: ~/.config")
            << Files{{shipped, defaults}, {home, "xpn=home:4\n"}, {user, "xpn=user:3\n"}}
            << QStringList{"HOME=@/home", "XDG_CONFIG_DIRS=@/machine"} << "home:4"
            << "";
        // The working folder is the sandbox, so "user" would really lead to a file if relative
        // values were accepted, and the result would be user:3.
        QTest::newRow("XDG_CONFIG_HOME relative: ~/.config")
            << Files{{shipped, defaults}, {home, "xpn=home:4\n"}, {user, "xpn=user:3\n"}}
            << QStringList{"HOME=@/home", "XDG_CONFIG_HOME=user", "XDG_CONFIG_DIRS=@/machine"} << "home:4"
            << "";
        QTest::newRow("XDG_CONFIG_HOME set: ~/.config not read")
            << Files{{shipped, defaults}, {home, "xpn=home:4\n"}} << usual << "shipped:1"
            << "";
        QTest::newRow("neither XDG_CONFIG_HOME nor HOME: no user file")
            << Files{{shipped, defaults}, {home, "xpn=home:4\n"}, {machine, "xpn=machine:2\n"}}
            << QStringList{"XDG_CONFIG_DIRS=@/machine"} << "machine:2"
            << "";
        QTest::newRow("XDG_CONFIG_DIRS: the first folder wins")
            << Files{{shipped, defaults}, {machine, "xpn=machine:2\n"}, {machine2, "xpn=machine2:5\n"}}
            << usual << "machine:2"
            << "";
        QTest::newRow("XDG_CONFIG_DIRS: a later folder fills in")
            << Files{{shipped, defaults}, {machine, "cache=/m\n"}, {machine2, "xpn=machine2:5\n"}} << usual
            << "machine2:5"
            << "";
        // The list splits into "machine", an empty entry and an absolute folder with a final
        // slash. Taking the relative one would give machine:2.
        QTest::newRow("XDG_CONFIG_DIRS: relative and empty entries skipped")
            << Files{{shipped, defaults}, {machine, "xpn=machine:2\n"}, {machine2, "xpn=machine2:5\n"}}
            << QStringList{"HOME=@/home", "XDG_CONFIG_DIRS=machine::@/machine2/"} << "machine2:5"
            << "";
        // Looks at the real /etc/xdg, so it needs a test machine whose own Quorix.cfg there, if
        // there is one, leaves xpn alone.
        QTest::newRow("XDG_CONFIG_DIRS unset: /etc/xdg, not a folder of ours")
            << Files{{shipped, defaults}, {machine, "xpn=machine:2\n"}} << QStringList{"HOME=@/home"}
            << "shipped:1"
            << "";

        // Broken files: a line in the log, the other files still count.
        const auto broken = [&](const char *name, const QByteArray &userFile, const QString &why) {
            // With the user's file left out as a whole, the machine's value shows, not the shipped
            // one. The log text starts inside the quoted path, so the sandbox's changing name
            // doesn't matter.
            QTest::newRow(name) << Files{{shipped, defaults}, {machine, "xpn=machine:2\n"}, {user, userFile}}
                                << usual << "machine:2"
                                << "user/Quorix/Quorix.cfg\" is not used: " + why;
        };
        // The first line alone would be valid. Expecting machine:2 shows that one bad line
        // discards the whole file, not just itself.
        broken("a line that is not name=value", "xpn=user:3\nserver user:3\n", "line 2 is not name=value");
        broken("an empty value", "xpn=\n", "line 1 gives \"xpn\" no value");
        broken("no name", "=user:3\n", "line 1 has no name");
        // The length is given because a plain C string would end at the zero byte: 11 bytes of
        // setting, the zero and a newline make 13.
        broken("a zero byte", QByteArray("xpn=user:3\n\0\n", 13), "it holds a zero byte");
        broken("not UTF-8", "xpn=us\xff\xfe:3\n", "it is not UTF-8 text");
        // The number is written out, while kOversized is built from kMaxConfigOverrideBytes: look
        // at this row when the limit changes.
        broken("over the size limit", kOversized, "it is larger than 65536 bytes");
        broken("a folder", kFolder, "it is not a regular file");
        broken("a link to nothing", kDanglingLink, "it is a link to nothing");
        broken("a pipe", kPipe, "it is not a regular file");
        broken("unreadable", kUnreadable, "Permission denied");
        QTest::newRow("a broken machine file: the user's still counts")
            << Files{{shipped, defaults},
                     {machine, "junk\n"},
                     {machine2, "xpn=machine2:5\n"},
                     {user, "cache=/u\n"}}
            << usual << "machine2:5"
            << "machine/Quorix/Quorix.cfg\" is not used: line 1 is not name=value";
        // strings.txt supplies the message text for the missing shipped file, which the test
        // expects to be reported once.
        QTest::newRow("no shipped file: the user's still counts")
            << Files{{user, "xpn=user:3\n"}, {"program/data/z2/strings.txt", "missingfile=Missing: %s\n"}}
            << usual << "user:3"
            << "";
    }
    void serverAddress() {
        QFETCH(Files, files);
        QFETCH(QStringList, environment);
        QFETCH(QString, expected);
        QFETCH(QString, logged);
        // Permission bits don't stop root, so the file would be read and the row would fail for no
        // reason.
        if (files.values().contains(kUnreadable) && geteuid() == 0)
            QSKIP("root reads every file");
        Add(files);
        SetEnvironment(environment);
        ScriptedPrompts prompts; // a missing shipped file is reported, not fatal
        LogCapture log;
        QCOMPARE(ReadRelayServer(), expected);
        if (logged.isEmpty())
            QVERIFY2(!log.Contains("is not used"), qPrintable(log.Lines().join('\n')));
        else
            QVERIFY2(log.Contains(logged), qPrintable(log.Lines().join('\n')));
        QCOMPARE(prompts.Keys().size(), files.contains(shipped) ? 0 : 1);
    }

    // The script writes args.tmp and then renames it, so args.txt never exists half written and
    // waiting for its existence is enough.
    void relayStartsWithTheUsersServer() {
        // The "relay" is a script that records its arguments.
        Add(Files{{shipped, "xpn=shipped:1\n"},
                  {user, "xpn=user:3\n"},
                  {"program/Quorix_net",
                   "#!/bin/sh\nprintf '%s|' \"$@\" > \"$(dirname \"$0\")/args.tmp\"\n"
                   "mv \"$(dirname \"$0\")/args.tmp\" \"$(dirname \"$0\")/args.txt\"\n"}});
        QVERIFY(QFile::setPermissions(Path("program/Quorix_net"), QFile::ReadOwner | QFile::ExeOwner));
        SetEnvironment(usual);
        QVERIFY(LaunchRelay(2501));
        QVERIFY(testsupport::WaitUntil([&] { return QFile::exists(Path("program/args.txt")); },
                                       std::chrono::seconds(10)));
        QFile args(Path("program/args.txt"));
        QVERIFY(args.open(QIODevice::ReadOnly));
        // printf repeats its format for each argument, so the bars show where one ends: three
        // arguments, the address first, then the port option and its value.
        QCOMPARE(args.readAll(), QByteArray("user:3|-p|2501|"));
    }

    void cacheFolderFromTheUsersFile() {
        // The other reader of the configuration sees the same values.
        Add(Files{{shipped, "xpn=shipped:1\ncache=/nowhere/shipped\n"}, {user, "cache=@/own-cache\n"}});
        // Add writes "@" as it stands; only SetEnvironment replaces it. The file is therefore
        // rewritten in place, and resize(0) also takes the position back to the start.
        QFile file(Path(user));
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QByteArray text = file.readAll().replace("@", QFile::encodeName(Path("").chopped(1)));
        file.resize(0);
        file.write(text);
        file.close();
        SetEnvironment(usual);
        // A snapshot, so it must be taken after SetEnvironment. TEMP and TMP are removed from this
        // copy only, to keep the machine's values out of the result.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("TEMP");
        environment.remove("TMP");
        const ConfigResult result = ReadConfigFile(environment);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.cacheFolder, Path("own-cache"));
    }

    void packagedMachineFileShowsTheDefaults() {
        // Its commented-out lines are the shipped values, so uncommenting one changes nothing.
        const QByteArray packaged = PackagedMachineFile();
        QVERIFY(!packaged.isEmpty());
        QFile defaults(qEnvironmentVariable("QUORIX_SOURCE_DIR") + "/data/z2/Quorix.cfg");
        QVERIFY(defaults.open(QIODevice::ReadOnly));
        // The newlines on both sides demand a whole line: "xpn=a:1" must appear as "#xpn=a:1" and
        // is not satisfied by "#xpn=a:12". Only this direction is checked; extra lines in the
        // packaged file are allowed.
        for (const QByteArray &line : defaults.readAll().split('\n')) {
            if (!line.isEmpty() && !line.startsWith('#'))
                QVERIFY2(packaged.contains("\n#" + line + "\n"), line.constData());
        }
    }

    // The expected lists are in order of precedence: the user's file first, then the machine
    // folders as XDG_CONFIG_DIRS names them.
    void lookedForWhereTheBaseDirectoryRulesSay_data() {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("defaults") << QStringList{"HOME=/h"}
                                  << QStringList{"/h/.config/Quorix/Quorix.cfg",
                                                 "/etc/xdg/Quorix/Quorix.cfg"};
        QTest::newRow("both set, in order")
            << QStringList{"HOME=/h", "XDG_CONFIG_HOME=/c", "XDG_CONFIG_DIRS=/a:/b/"}
            << QStringList{"/c/Quorix/Quorix.cfg", "/a/Quorix/Quorix.cfg", "/b/Quorix/Quorix.cfg"};
        QTest::newRow("empty values count as unset")
            << QStringList{"HOME=/h", "XDG_CONFIG_HOME=", "XDG_CONFIG_DIRS="}
            << QStringList{"/h/.config/Quorix/Quorix.cfg", "/etc/xdg/Quorix/Quorix.cfg"};
    }
    void lookedForWhereTheBaseDirectoryRulesSay() {
        QFETCH(QStringList, environment);
        QFETCH(QStringList, expected);
        // Starts empty and is passed in, so the process environment plays no part, and the folders
        // named need not exist.
        QProcessEnvironment env;
        for (const QString &variable : environment)
            env.insert(variable.section('=', 0, 0), variable.section('=', 1));
        QCOMPARE(ConfigOverridePaths(env), expected);
    }
};

// Runs without a display. The moc file has to be included below because the Q_OBJECT class is
// defined in this source file, not in a header.
QTEST_GUILESS_MAIN(ConfigOverridesTest)
#include "test_config_overrides.moc"
