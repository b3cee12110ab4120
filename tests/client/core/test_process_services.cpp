// Process list, relay start, settings store, version and shortcut files.
#include "core/util/config.h"
#include "core/util/process_services.h"
#include "core/util/settings_store.h"
#include "core/util/shortcut_file.h"
#include "core/util/start_options.h"
#include "core/util/system_proxy.h"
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
    void initTestCase() { qputenv("XDG_CONFIG_HOME", QFile::encodeName(Path("config"))); }

    void programFolderEndsInSlash() {
        QVERIFY(ProgramFolder().endsWith('/'));
        QCOMPARE(ProgramFolder(), QCoreApplication::applicationDirPath() + "/");
    }

    void versionFromProject() {
        QVERIFY(QRegularExpression("^\\d+\\.\\d+\\.\\d+$").match(GetVersionString()).hasMatch());
    }

    void countAndStopByName() {
        // A uniquely named copy of sleep, so nothing else on the machine matches.
        const QString name = QString("qx_sleeper_%1").arg(QRandomGenerator::global()->generate());
        const QString program = Path(name.toStdString());
        QVERIFY(QFile::copy("/bin/sleep", program));
        QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
        testsupport::ChildProcess first({program.toStdString(), "30"});
        testsupport::ChildProcess second({program.toStdString(), "30"});
        QVERIFY(testsupport::WaitUntil([&] { return CountProcesses(name) == 2; }, std::chrono::seconds(5)));
        QCOMPARE(CountProcesses(name.toLower()), 2);
        QCOMPARE(CountProcesses(program), 2); // the whole path matches too
        QCOMPARE(CountProcesses(name + "x"), 0);
        QVERIFY(StopProcesses(name));
        QVERIFY(first.Wait(std::chrono::seconds(5)).has_value());
        QVERIFY(second.Wait(std::chrono::seconds(5)).has_value());
        QCOMPARE(CountProcesses(name), 0);
        QVERIFY(!StopProcesses(name));
        QVERIFY(IsLastInstance());
    }

    void launchRelayPassesServerAndPort() {
        // The "relay" here is a script that records its arguments.
        const QString folder = Path("prog") + "/";
        QDir().mkpath(folder + "data/z2");
        QFile cfg(folder + "data/z2/Quorix.cfg");
        QVERIFY(cfg.open(QIODevice::WriteOnly));
        cfg.write("xpn=127.0.0.1:4443\n");
        cfg.close();
        QFile script(folder + "Quorix_net");
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s|' \"$@\" > \"$(dirname \"$0\")/args.txt\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        SetProgramFolderOverride(folder);
        LaunchRelay(2501);
        QVERIFY(testsupport::WaitUntil(
            [&] { return QFile::exists(folder + "args.txt") && QFileInfo(folder + "args.txt").size() > 0; },
            std::chrono::seconds(5)));
        QFile args(folder + "args.txt");
        QVERIFY(args.open(QIODevice::ReadOnly));
        QCOMPARE(args.readAll(), QByteArray("127.0.0.1:4443|-p|2501|"));
        SetProgramFolderOverride({});
    }

    void lastPositionIsTakenOnce() {
        QVERIFY(!TakeLastPosition());
        WriteLastPosition(120, 80);
        QCOMPARE(TakeLastPosition(), std::make_optional(std::make_pair(120, 80)));
        QVERIFY(!TakeLastPosition());
        WriteLastPosition(1, 2);
        DeleteSettingsKey();
        QVERIFY(!TakeLastPosition());
        QVERIFY(SettingsFolder().startsWith(Path("config")));
    }

    void systemProxy_data() {
        QTest::addColumn<QString>("userIni"); // null: no user file
        QTest::addColumn<QString>("machineIni");
        QTest::addColumn<QString>("httpProxy"); // the environment variable, when set
        QTest::addColumn<QString>("expected");
        const QString none;
        QTest::newRow("nothing anywhere") << none << none << none << "";
        QTest::newRow("disabled") << "ProxyEnable=0\nProxyServer=p:3128\n" << none << none << "";
        QTest::newRow("one proxy") << "ProxyEnable=1\nProxyServer=p:3128\n" << none << none << "p:3128";
        QTest::newRow("under the relay's section header")
            << "[Internet Settings]\nProxyEnable=1\nProxyServer=p:3128\n"
            << none << none << "p:3128";
        QTest::newRow("per protocol") << "ProxyEnable=1\nProxyServer=\"http=h:80;ftp=f:2121;https=s:443\"\n"
                                      << none << none << "f:2121";
        QTest::newRow("per protocol without ftp") << "ProxyEnable=1\nProxyServer=\"http=h:80\"\n"
                                                  << none << none << "";
        QTest::newRow("user disabled, machine enabled") << "ProxyEnable=0\n"
                                                        << "ProxyEnable=1\nProxyServer=m:21\n"
                                                        << none << "m:21";
        QTest::newRow("machine store only") << none << "ProxyEnable=1\nProxyServer=m:2121\n"
                                            << none << "m:2121";
        // Without a user file the environment stands for it; it names no FTP proxy.
        QTest::newRow("environment, no ftp entry") << none << "ProxyEnable=1\nProxyServer=m:2121\n"
                                                   << "http://h:3128"
                                                   << "";
    }
    void systemProxy() {
        QFETCH(QString, userIni);
        QFETCH(QString, machineIni);
        QFETCH(QString, httpProxy);
        QFETCH(QString, expected);
        const QString user = Path("proxy-user"), machine = Path("proxy-machine");
        QDir(user).removeRecursively();
        QDir(machine).removeRecursively();
        const auto write = [](const QString &folder, const QString &text) {
            if (text.isNull())
                return true;
            QDir().mkpath(folder + "/Quorix");
            QFile file(folder + "/Quorix/internet.ini");
            return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
        };
        QVERIFY(write(user, userIni));
        QVERIFY(write(machine, machineIni));
        QProcessEnvironment environment;
        environment.insert("XDG_CONFIG_HOME", user);
        environment.insert("XDG_CONFIG_DIRS", machine);
        if (!httpProxy.isNull())
            environment.insert("http_proxy", httpProxy);
        QCOMPARE(SystemFtpProxyText(environment), expected);
    }

    void proxyPort_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("port");
        QTest::newRow("host and port") << "p:2121" << 2121;
        QTest::newRow("no port: the FTP port") << "p" << 21;
        QTest::newRow("empty port") << "p:" << 21;
        QTest::newRow("out of range") << "p:70000" << 21;
        QTest::newRow("not a number") << "p:ftp" << 21;
    }
    void proxyPort() {
        QFETCH(QString, text);
        QFETCH(int, port);
        QCOMPARE(ProxyPortOf(text), port);
    }

    void startArguments_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("openMode");
        QTest::addColumn<QString>("shortcut");
        QTest::newRow("no arguments") << QStringList{} << false << "";
        QTest::newRow("open with a file") << QStringList{"/open", "/tmp/a.qsc"} << true << "/tmp/a.qsc";
        QTest::newRow("open and more") << QStringList{"/open", "a.qsc", "x"} << true << "a.qsc";
        QTest::newRow("open without a file") << QStringList{"/open"} << false << "";
        QTest::newRow("other letter case") << QStringList{"/Open", "a.qsc"} << false << "";
        QTest::newRow("file first") << QStringList{"a.qsc", "/open"} << false << "";
    }
    void startArguments() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, openMode);
        QFETCH(QString, shortcut);
        const StartOptions options = ParseStartArguments(arguments);
        QCOMPARE(options.openMode, openMode);
        QCOMPARE(options.shortcutFile, shortcut);
    }

    void instanceNumberOfAnOrdinaryStart() { QCOMPARE(InstanceNumber(), 1); }

    void shortcutFile_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("filename");
        QTest::newRow("all keys") << QByteArray(
                                         "[shortcut]\nusername=demo\nfilename=a, b.txt\npath=/home/demo/x\n")
                                  << true << "a, b.txt";
        QTest::newRow("keys missing") << QByteArray("[other]\nfilename=x\n") << true << "";
        QTest::newRow("missing file") << QByteArray() << false << "";
    }
    void shortcutFile() {
        QFETCH(QByteArray, content);
        QFETCH(bool, ok);
        QFETCH(QString, filename);
        const QString path = Path("link.qsc");
        QFile::remove(path);
        if (!content.isEmpty()) {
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
