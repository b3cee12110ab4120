// Process list, relay start, settings store, version and shortcut files.
#include "config.h"
#include "process_services.h"
#include "settings_store.h"
#include "shortcut_file.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <csignal>

class ProcessServicesTest : public QObject {
    Q_OBJECT

    testsupport::TempDir dir_;

    QString Path(const std::string &name) const { return QString::fromStdString((dir_ / name).string()); }

private slots:
    // Must come before any settings call, or the position tests would read and change the settings
    // of the user who runs them.
    void initTestCase() { qputenv("XDG_CONFIG_HOME", QFile::encodeName(Path("config"))); }

    void programFolderEndsInSlash() {
        // Callers append names directly, as in folder + "data/z2", so the slash has to be part of
        // the result.
        QVERIFY(ProgramFolder().endsWith('/'));
        QCOMPARE(ProgramFolder(), QCoreApplication::applicationDirPath() + "/");
    }

    void versionFromProject() {
        // Anchored at both ends: "1.4.0" passes, while "1.4" and "1.4.0-beta" do not.
        QVERIFY(QRegularExpression("^\\d+\\.\\d+\\.\\d+$").match(GetVersionString()).hasMatch());
    }

    void countAndStopByName() {
        // A uniquely named copy of sleep, so nothing else on the machine matches.
        const QString name = QString("qx_sleeper_%1").arg(QRandomGenerator::global()->generate());
        const QString program = Path(name.toStdString());
        QVERIFY(QFile::copy("/bin/sleep", program));
        QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
        // The sleepers run for 30 seconds, longer than the three waits of at most 5 seconds below
        // together, so they cannot end by themselves and make the stop look successful.
        testsupport::ChildProcess first({program.toStdString(), "30"});
        testsupport::ChildProcess second({program.toStdString(), "30"});
        // A child that was just started may need a moment until it shows under its program's name,
        // hence the polling.
        QVERIFY(testsupport::WaitUntil([&] { return CountProcesses(name) == 2; }, std::chrono::seconds(5)));
        QCOMPARE(CountProcesses(name.toLower()), 2);
        QCOMPARE(CountProcesses(program), 2); // the whole path matches too
        // Linux keeps only 15 characters of a process name in its short form. With five or more
        // digits this name is longer, and a comparison cut to that length would still find 2 here.
        QCOMPARE(CountProcesses(name + "x"), 0);
        QVERIFY(StopProcesses(name));
        // Both ends are awaited before counting again, since a stopped process can stay in the
        // process table until its parent has collected its exit status.
        QVERIFY(first.Wait(std::chrono::seconds(5)).has_value());
        QVERIFY(second.Wait(std::chrono::seconds(5)).has_value());
        QCOMPARE(CountProcesses(name), 0);
        // With nothing left to stop the answer is false, so false does not have to mean that a
        // kill failed.
        QVERIFY(!StopProcesses(name));
        QVERIFY(IsLastInstance());
    }

    void launchRelayPassesServerAndPort() {
        // The "relay" here is a script that records its arguments.
        const QString folder = Path("prog") + "/";
        QDir().mkpath(folder + "data/z2");
        QFile cfg(folder + "data/z2/Quorix.cfg");
        QVERIFY(cfg.open(QIODevice::WriteOnly));
        // The server address in the configuration becomes the relay's first argument; the port
        // comes from the caller.
        cfg.write("xpn=127.0.0.1:4443\n");
        cfg.close();
        QFile script(folder + "Quorix_net");
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The shell's printf repeats its format for each argument, so the bars show where one ends
        // and the next begins. The output goes beside the script, whatever the working folder is.
        script.write("#!/bin/sh\nprintf '%s|' \"$@\" > \"$(dirname \"$0\")/args.txt\"\n");
        // Closing writes the text out and gives up write access; Linux can refuse to run a file
        // that is still open for writing.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        SetProgramFolderOverride(folder);
        LaunchRelay(2501);
        // The shell creates args.txt before printf fills it, so the file's existence alone would
        // let the test read it too early.
        QVERIFY(testsupport::WaitUntil(
            [&] { return QFile::exists(folder + "args.txt") && QFileInfo(folder + "args.txt").size() > 0; },
            std::chrono::seconds(5)));
        QFile args(folder + "args.txt");
        QVERIFY(args.open(QIODevice::ReadOnly));
        QCOMPARE(args.readAll(), QByteArray("127.0.0.1:4443|-p|2501|"));
        // Back to the real program folder, so that the slots after this one do not work in the
        // script's folder.
        SetProgramFolderOverride({});
    }

    void lastPositionIsTakenOnce() {
        QVERIFY(!TakeLastPosition());
        WriteLastPosition(120, 80);
        // Taking the position also removes it, which is why the next call finds nothing.
        QCOMPARE(TakeLastPosition(), std::make_optional(std::make_pair(120, 80)));
        QVERIFY(!TakeLastPosition());
        WriteLastPosition(1, 2);
        // Deleting the settings drops a stored position that nobody has taken yet.
        DeleteSettingsKey();
        QVERIFY(!TakeLastPosition());
        QVERIFY(SettingsFolder().startsWith(Path("config")));
    }

    void systemProxy_data() {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << ""
                              << "";
        QTest::newRow("disabled") << "[General]\nProxyEnable=0\nProxyServer=p:3128\n"
                                  << "";
        QTest::newRow("one proxy") << "[General]\nProxyEnable=1\nProxyServer=p:3128\n"
                                   << "p:3128";
        QTest::newRow("per protocol")
            << "[General]\nProxyEnable=1\nProxyServer=\"http=h:80;ftp=f:2121;https=s:443\"\n"
            << "f:2121";
        QTest::newRow("per protocol without ftp") << "[General]\nProxyEnable=1\nProxyServer=\"http=h:80\"\n"
                                                  << "";
    }
    void systemProxy() {
        QFETCH(QString, ini);
        QFETCH(QString, expected);
        QDir().mkpath(SettingsFolder());
        QFile file(SettingsFolder() + "/internet.ini");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(ini.toUtf8());
        file.close();
        QCOMPARE(SystemProxyText(), expected);
    }

    void shortcutFile_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("filename");
        // The comma in the name must survive: INI readers such as QSettings split an unquoted
        // value at commas.
        QTest::newRow("all keys") << QByteArray(
                                         "[shortcut]\nusername=demo\nfilename=a, b.txt\npath=/home/demo/x\n")
                                  << true << "a, b.txt";
        // A readable file without the section is still ok. The filename under "[other]" must not
        // be picked up, so the result is empty.
        QTest::newRow("keys missing") << QByteArray("[other]\nfilename=x\n") << true << "";
        QTest::newRow("missing file") << QByteArray() << false << "";
    }
    void shortcutFile() {
        QFETCH(QByteArray, content);
        QFETCH(bool, ok);
        QFETCH(QString, filename);
        const QString path = Path("link.qsc");
        // The path is the same for each row, so the "missing file" row needs the previous one's
        // file gone.
        QFile::remove(path);
        if (!content.isEmpty()) {
            // The end of this block closes the file, so its content is on disk before it is read
            // back.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        const ShortcutFile shortcut = ReadShortcutFile(path);
        QCOMPARE(shortcut.ok, ok);
        QCOMPARE(shortcut.filename, filename);
        if (!ok)
            QCOMPARE(shortcut.error, "File \"" + path + "\" not found");
        else if (!filename.isEmpty())
            QCOMPARE(shortcut.username, QString("demo"));
    }
};

QTEST_GUILESS_MAIN(ProcessServicesTest)
#include "test_process_services.moc"
