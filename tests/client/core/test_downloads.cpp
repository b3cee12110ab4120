// Downloads and opens through the real relay and reference server.
#include "core/files/remote_file_opener.h"
#include "core/launch/launch.h"
#include "core/util/log.h"
#include "core/util/process_services.h"
#include "core/util/tables.h"
#include "session_internals.h"
#include "transfer_fixture.h"

#include <QSignalSpy>
#include <QTest>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

// A 64 KiB disk mounted over `folder` in a mount namespace of this thread's own, so that
// nothing outside the test sees it; needs root. `error` says why there is none.
struct SmallDisk {
    explicit SmallDisk(const QString &folder) : path(QFile::encodeName(folder)) {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            error = QStringLiteral("no mount namespace of our own: ") + qt_error_string(errno);
        else if (mount("tmpfs", path.constData(), "tmpfs", 0, "size=64k") != 0)
            error = QStringLiteral("no small disk: ") + qt_error_string(errno);
    }
    ~SmallDisk() {
        if (error.isEmpty())
            umount2(path.constData(), MNT_DETACH);
    }
    QByteArray path;
    QString error;
};

class DownloadsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StorageFixture> fixture_;
    QTemporaryDir desktop_; // the associations and programs of the tests, never the machine's

    fs::path Home() const { return fs::path(fixture_->Root().toStdString()) / "frank"; }
    void ServerFile(const std::string &relative, const QByteArray &bytes) {
        WriteAll(QString::fromStdString((Home() / relative).string()), bytes);
    }

    static QStringList Sent(const QSignalSpy &spy, const QString &verb) {
        QStringList lines;
        for (const QList<QVariant> &call : spy)
            if (call.at(0).toString().startsWith(verb, Qt::CaseInsensitive))
                lines << call.at(0).toString();
        return lines;
    }

    // A program that copies the file it is given beside a record of its argument, then ends.
    QString RecordingProgram(const QString &folder) {
        const QString script = folder + "/record.sh";
        WriteAll(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + folder.toUtf8() +
                             "/args\"\ncp \"$1\" \"" + folder.toUtf8() + "/copy-$(basename \"$1\")\"\n");
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return script;
    }

private slots:
    void initTestCase() {
        fixture_ = StartStorageFixture();
        QVERIFY2(fixture_->Started(), qPrintable(fixture_->Error()));

        // Plain text opens with a recording program through a desktop entry of our own; the
        // machine's type database is the only thing taken from outside.
        const QString root = desktop_.path();
        QVERIFY(QDir().mkpath(root + "/types"));
        QVERIFY(QFile::link("/usr/share/mime", root + "/types/mime"));
        WriteAll(root + "/data/applications/recorder.desktop",
                 "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + RecordingProgram(root).toUtf8() +
                     " %f\nMimeType=text/plain;\n");
        WriteAll(root + "/config/mimeapps.list", "[Default Applications]\ntext/plain=recorder.desktop\n");
        qputenv("XDG_DATA_HOME", QFile::encodeName(root + "/data"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + "/config"));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(root + "/types"));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(root + "/no-config"));
    }

    // The registered program gets the downloaded copy, byte for byte; the lock is held while
    // it starts and released afterwards.
    void openWithTheRegisteredProgram() {
        const QByteArray text = "Budget\n" + QByteArray(50'000, 'b');
        ServerFile("Real/budget notes.txt", text);
        TransferSession t(*fixture_);
        QVERIFY(t.signedIn);
        QVERIFY(t.Enter("Real"));
        TransferSession other(*fixture_);
        QVERIFY(other.signedIn);
        QVERIFY(other.Enter("Real"));
        int lockSeenByOther = 0;
        RemoteFileOpener opener(t.session, t.downloads, [&](const QString &path) {
            lockSeenByOther = other.session.SendSiteCommand("chklock", "budget notes.txt").code;
            return LaunchEditor(path);
        });
        opener.OpenRemoteFile("budget notes.txt", "budget notes.txt");

        QTRY_COMPARE(ReadAll(desktop_.path() + "/args"), (opener.LastLocalPath() + "\n").toUtf8());
        QTRY_COMPARE(ReadAll(desktop_.path() + "/copy-budget notes.txt"), text);
        QCOMPARE(lockSeenByOther, 201);
        QCOMPARE(other.session.SendSiteCommand("chklock", "budget notes.txt").code, 200);
        QVERIFY(t.prompts.messages.isEmpty());
    }

    // Two files and two folders reproduce the tree, byte for byte, each folder under the name
    // the list shows for it; the window lists the folder again.
    void selectionReproducesTheTree() {
        const QByteArray big = QByteArray(300'000, 'x') + "end";
        ServerFile("Sel/a.txt", "alpha\n");
        ServerFile("Sel/b.bin", big);
        ServerFile("Sel/Docs/sub/c.txt", "gamma\n");
        ServerFile("Sel/Docs/d.txt", "");
        fs::create_directories(Home() / "Sel" / "Docs" / "empty");
        ServerFile("Sel/_XyAQ23__9ui/inner.txt", "shared\n");
        ServerFile("Sel/ignored.txt", "not selected\n");

        TransferSession t(*fixture_);
        QVERIFY(t.signedIn);
        QVERIFY(t.Enter("Sel"));
        QStringList names{"a.txt", "b.bin", "Docs", "_XyAQ23__9ui"};
        const QString target = t.local.path() + "/chosen";
        const SessionActivity &activity = t.session.Activity();
        QSignalSpy transferring(&activity, &SessionActivity::transferringChanged);
        QList<SessionActivity::Kind> kinds;
        connect(&activity, &SessionActivity::runningChanged, this,
                [&](const SessionActivity::Progress &running) { kinds << running.kind; });
        QVERIFY(t.downloads.DownloadItems(names, target));
        // Each file holds the file work while it comes, as a transfer on the bar; afterwards
        // the session is idle again.
        QCOMPARE(transferring.size() % 2, 0);
        QCOMPARE(transferring.size(), 2 * 5); // five files
        QCOMPARE(transferring.first().at(0).toBool(), true);
        QVERIFY(kinds.contains(SessionActivity::Kind::Transfer));
        QVERIFY(!activity.Transferring());
        QVERIFY(!activity.Busy());
        QCOMPARE(activity.Running().kind, SessionActivity::Kind::None);

        QCOMPARE(names, (QStringList{target + "/a.txt", target + "/b.bin", target + "/Docs",
                                     target + "/_XyAQ23__9ui"}));
        const QString shown = GetText("sharedfolder");
        QStringList expected{"Docs/",     "Docs/d.txt",         "Docs/empty/", "Docs/sub/", "Docs/sub/c.txt",
                             shown + "/", shown + "/inner.txt", "a.txt",       "b.bin"};
        expected.sort();
        QCOMPARE(TreeOf(target), expected);
        QCOMPARE(ReadAll(target + "/b.bin"), big);
        QCOMPARE(ReadAll(target + "/Docs/sub/c.txt"), QByteArray("gamma\n"));
        QCOMPARE(t.session.CurrentFolder(), QString("/home/frank/Sel"));
        QVERIFY(t.session.Listing().FindEntry("ignored.txt"));
        QVERIFY(!t.session.Busy());
        QVERIFY(t.prompts.messages.isEmpty());
    }

    // Files of the same names already in the target folder: each is replaced only when the
    // user says so; no answer (Esc) stops the rest.
    void sameNamesInTheTargetAreAskedAbout_data() {
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QString>("replaced"); // which of a, b, c got the server's content
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("completed");
        const int yes = int(MessageResult::Yes), no = int(MessageResult::No),
                  all = int(MessageResult::YesToAll), esc = int(MessageResult::Cancel);
        QTest::newRow("skip each") << QList<int>{no, no, no} << "" << 3 << true;
        QTest::newRow("replace one") << QList<int>{no, yes, no} << "b" << 3 << true;
        QTest::newRow("replace all from the second") << QList<int>{no, all} << "bc" << 2 << true;
        QTest::newRow("Esc stops") << QList<int>{esc} << "" << 1 << false;
    }
    void sameNamesInTheTargetAreAskedAbout() {
        QFETCH(QList<int>, answers);
        QFETCH(QString, replaced);
        QFETCH(int, questions);
        QFETCH(bool, completed);
        for (const char *name : {"a", "b", "c"})
            ServerFile(std::string("Again/") + name + ".txt", QByteArray("server ") + name);
        TransferSession t(*fixture_);
        QVERIFY(t.signedIn);
        QVERIFY(t.Enter("Again"));
        const QString target = t.local.path() + "/again";
        for (const QString name : {"a", "b", "c"})
            WriteAll(target + "/" + name + ".txt", "local " + name.toUtf8());
        for (const int answer : answers)
            t.prompts.Answer(MessageResult(answer));

        QStringList names{"a.txt", "b.txt", "c.txt"};
        QCOMPARE(t.downloads.DownloadItems(names, target), completed);

        QCOMPARE(t.prompts.Keys(), QStringList(questions, "download.confirmreplace"));
        for (const QString name : {"a", "b", "c"})
            QCOMPARE(ReadAll(target + "/" + name + ".txt"),
                     (replaced.contains(name) ? "server " : "local ") + name.toUtf8());
        QVERIFY(!t.session.Busy());
        QVERIFY(!t.session.Cancelled());
    }

    void sharedFolderArrivesUnderItsDisplayName() {
        ServerFile("_XyAQ23__9ui/note.txt", "in the shared folder\n");
        TransferSession t(*fixture_);
        QVERIFY(t.signedIn);
        QStringList names{"_XyAQ23__9ui"};
        QVERIFY(t.downloads.DownloadItems(names, t.local.path()));
        QCOMPARE(ReadAll(t.local.path() + "/" + GetText("sharedfolder") + "/note.txt"),
                 QByteArray("in the shared folder\n"));
    }

    // A file gone from the server since the listing: SIZE finds nothing, no RETR is sent.
    void missingFileSendsNoRetr() {
        ServerFile("Gone/here.txt", "here\n");
        ServerFile("Gone/gone.txt", "soon gone\n");
        TransferSession t(*fixture_);
        QVERIFY(t.signedIn);
        QVERIFY(t.Enter("Gone"));
        fs::remove(Home() / "Gone" / "gone.txt");

        LogCapture log;
        QSignalSpy commands(&SessionInternals::Ftp(t.session), &TFtpClient::command);
        QStringList names{"gone.txt", "here.txt"};
        QVERIFY(t.downloads.DownloadItems(names, t.local.path()));
        QVERIFY(log.Contains("ProtectedDownload: Remote file \"gone.txt\" not found"));
        QCOMPARE(Sent(commands, "RETR"), QStringList{"RETR here.txt"});
        QVERIFY(!QFileInfo::exists(t.local.path() + "/gone.txt"));
        QCOMPARE(ReadAll(t.local.path() + "/here.txt"), QByteArray("here\n"));
        QVERIFY(!t.downloads.ProtectedDownload("gone.txt", t.local.path() + "/again.txt", true));
    }

    // A downloaded file gets the mode the user's umask gives a new file, and a file it
    // replaces keeps its own mode, not the private mode of the temporary file it came in.
    void downloadedFilesGetTheUsualMode_data() {
        QTest::addColumn<int>("existingMode"); // -1: no file there yet
        QTest::addColumn<int>("umask");
        QTest::newRow("new file, umask 022") << -1 << 022;
        QTest::newRow("new file, umask 077") << -1 << 077;
        QTest::newRow("replaces a file of mode 640") << 0640 << 022;
    }
    void downloadedFilesGetTheUsualMode() {
        QFETCH(int, existingMode);
        QFETCH(int, umask);
        ServerFile("Modes/doc.txt", "mode\n");
        TransferSession t(*fixture_);
        QVERIFY(t.signedIn);
        QVERIFY(t.Enter("Modes"));
        const QString target = t.local.path() + "/doc.txt";
        if (existingMode >= 0) {
            WriteAll(target, "old\n");
            QCOMPARE(::chmod(QFile::encodeName(target).constData(), mode_t(existingMode)), 0);
        }
        const mode_t previous = ::umask(mode_t(umask));
        const bool downloaded = t.downloads.ProtectedDownload("doc.txt", target, true);
        ::umask(previous);
        QVERIFY(downloaded);
        QCOMPARE(ReadAll(target), QByteArray("mode\n"));
        struct stat status = {};
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &status), 0);
        const int expected = existingMode >= 0 ? existingMode : 0666 & ~umask;
        QCOMPARE(int(status.st_mode & 07777), expected);
    }

    // Esc after the first of three files: it stays, the rest are skipped, the call says so.
    void escapeSkipsTheRest() {
        for (const char *name : {"1.bin", "2.bin", "3.bin"})
            ServerFile(std::string("Esc/") + name, QByteArray(100'000, name[0]));
        TransferSession t(*fixture_);
        QVERIFY(t.signedIn);
        QVERIFY(t.Enter("Esc"));
        const auto escape = connect(&SessionInternals::Ftp(t.session), &TFtpClient::requestDone, &t.session,
                                    [&t](FtpRequest request, bool) {
                                        if (request == FtpRequest::Get)
                                            t.session.CancelOperation();
                                    });
        QStringList names{"1.bin", "2.bin", "3.bin"};
        QVERIFY(!t.downloads.DownloadItems(names, t.local.path()));
        disconnect(escape);
        QCOMPARE(TreeOf(t.local.path()), QStringList{"1.bin"});
        QVERIFY(!t.session.Cancelled());
        QVERIFY(SessionInternals::AliveTimer(t.session).isActive());
        // The next download works again.
        QStringList again{"2.bin"};
        QVERIFY(t.downloads.DownloadItems(again, t.local.path()));
        QVERIFY(QFileInfo::exists(t.local.path() + "/2.bin"));
    }

    // Each open gets its own folder ("_1", "_2" with the process id in front), the program
    // gets the path as one argument even with blanks, and the server's lock is held while
    // the program starts and released after it when nobody monitors the file.
    void opensLandInTheirOwnFoldersAndReleaseTheLock() {
        ServerFile("Open docs/report one.txt", "the report\n");
        TransferSession t(*fixture_);
        QVERIFY(t.signedIn);
        QVERIFY(t.Enter("Open docs"));
        TransferSession other(*fixture_);
        QVERIFY(other.signedIn);
        QVERIFY(other.Enter("Open docs"));

        const QString script = RecordingProgram(t.local.path());
        QList<int> lockSeenByOther;
        RemoteFileOpener opener(t.session, t.downloads, [&](const QString &path) {
            lockSeenByOther << other.session.SendSiteCommand("chklock", "report one.txt").code;
            return LaunchedProgram::Start({"/bin/sh", script, path}, nullptr);
        });
        QSignalSpy commands(&SessionInternals::Ftp(t.session), &TFtpClient::command);
        opener.OpenRemoteFile("report one.txt", "report one.txt");
        const QString first = opener.LastLocalPath();
        opener.OpenRemoteFile("report one.txt", "report one.txt");
        const QString second = opener.LastLocalPath();

        const QString pid = QString::number(QCoreApplication::applicationPid());
        QCOMPARE(first, t.cache.path() + "/" + pid + "_1/report one.txt");
        QCOMPARE(second, t.cache.path() + "/" + pid + "_2/report one.txt");
        QTRY_COMPARE(ReadAll(t.local.path() + "/args"), (first + "\n" + second + "\n").toUtf8());
        // The program notes its argument before it copies the file: wait for the copy too.
        QTRY_COMPARE(ReadAll(t.local.path() + "/copy-report one.txt"), QByteArray("the report\n"));
        QCOMPARE(lockSeenByOther, (QList<int>{201, 201}));
        QCOMPARE(Sent(commands, "SITE rellock"),
                 (QStringList{"SITE rellock report one.txt", "SITE rellock report one.txt"}));
        QCOMPARE(other.session.SendSiteCommand("chklock", "report one.txt").code, 200);
        QVERIFY(t.prompts.messages.isEmpty());
        QVERIFY(!t.session.Busy());
    }

    // A download onto a full disk stops at the first write that fails and says why, with
    // the path: the user can make room. Nothing of it stays behind.
    void fullDiskIsSaidWithThePath_data() {
        QTest::addColumn<bool>("open");
        QTest::newRow("download") << false;
        QTest::newRow("open") << true;
    }
    void fullDiskIsSaidWithThePath() {
        QFETCH(bool, open);
        const QByteArray big(1024 * 1024, 'f');
        ServerFile("Full/big.bin", big);
        TransferSession t(*fixture_);
        QVERIFY(t.signedIn);
        QVERIFY(t.Enter("Full"));
        const QString small = t.local.path() + "/small";
        QVERIFY(QDir().mkpath(small));
        const SmallDisk disk(small);
        if (!disk.error.isEmpty())
            QSKIP(qPrintable(disk.error));
        qint64 mostShown = 0;
        connect(&t.session, &StorageSession::transferProgress, this,
                [&](qint64 count, qint64) { mostShown = qMax(mostShown, count); });
        if (open) {
            t.downloads.SetCacheFolder(small);
            RemoteFileOpener opener(t.session, t.downloads,
                                    [](const QString &) { return std::unique_ptr<LaunchedProgram>(); });
            opener.OpenRemoteFile("big.bin", "big.bin");
        } else {
            QStringList names{"big.bin"};
            t.downloads.DownloadItems(names, small);
        }
        QCOMPARE(t.prompts.Keys(), QStringList{"transferfailed.download.one"});
        const QString text = t.prompts.messages[0].text;
        QVERIFY2(text.contains("No space left on device"), qPrintable(text));
        QVERIFY2(text.contains(small + "/"), qPrintable(text));
        QVERIFY2(mostShown < big.size(), qPrintable(QString::number(mostShown)));
        QCOMPARE(TreeOf(small).filter(".bin"), QStringList());
        QVERIFY(t.session.Connected());
    }

    // A local copy of that name in the cache folder: the user is asked; No stops before
    // anything is sent.
    void existingLocalCopyIsAskedAbout() {
        ServerFile("Ask/note.txt", "note\n");
        TransferSession t(*fixture_);
        QVERIFY(t.signedIn);
        QVERIFY(t.Enter("Ask"));
        WriteAll(t.cache.path() + "/note.txt", "older copy");
        int launches = 0;
        RemoteFileOpener opener(t.session, t.downloads, [&](const QString &) {
            ++launches;
            return std::unique_ptr<LaunchedProgram>();
        });
        QSignalSpy commands(&SessionInternals::Ftp(t.session), &TFtpClient::command);
        t.prompts.Answer(MessageResult::No);
        opener.OpenRemoteFile("note.txt", "note.txt");
        QCOMPARE(t.prompts.Keys(), QStringList{"fileexists"});
        QVERIFY(Sent(commands, "SITE chklock").isEmpty());
        QCOMPARE(launches, 0);

        t.prompts.Answer(MessageResult::Yes);
        opener.OpenRemoteFile("note.txt", "note.txt");
        QCOMPARE(launches, 1); // no program: the lock is released, no message
        QCOMPARE(Sent(commands, "SITE rellock"), QStringList{"SITE rellock note.txt"});
        QCOMPARE(ReadAll(t.cache.path() + "/note.txt"), QByteArray("older copy"));
    }
};

QTEST_GUILESS_MAIN(DownloadsTest)
#include "test_downloads.moc"
