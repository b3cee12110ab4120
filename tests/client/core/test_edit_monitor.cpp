// Files opened for editing and saved back, with small shell scripts as the editing programs,
// through the real relay and reference server.
#include "core/files/edit_monitors.h"
#include "core/files/file_in_use.h"
#include "core/files/kept_copy_offer.h"
#include "core/files/opened_copies.h"
#include "core/files/remote_file_opener.h"
#include "core/util/log.h"
#include "core/util/message_box.h"
#include "core/util/process_services.h"
#include "core/util/shutdown_flag.h"
#include "core/util/tables.h"
#include "core/util/text_format.h"
#include "session_internals.h"
#include "transfer_fixture.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <optional>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr int kEditLimitMs = 60'000;
// Short enough for a test, longer than any pause of the hand-off script below.
constexpr std::chrono::milliseconds kTestQuietLimit = 4s;
const QByteArray kOriginal = "original";

QByteArray Sha256(const QByteArray &bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// A program folder of its own with a copy of the relay and a configuration that points
// it at the fixture's server, so the session can start the relay again itself; the copy
// it starts is stopped when the folder goes.
struct RelayProgramFolder {
    explicit RelayProgramFolder(int serverPort) {
        const QString source = qEnvironmentVariable("QUORIX_SOURCE_DIR") + "/data/z2";
        QDir().mkpath(folder.path() + "/data/z2");
        for (const QFileInfo &entry : QDir(source).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
            if (entry.fileName() != "Quorix.cfg")
                QFile::link(entry.filePath(), folder.path() + "/data/z2/" + entry.fileName());
        WriteAll(folder.path() + "/data/z2/Quorix.cfg",
                 "xpn=127.0.0.1:" + QByteArray::number(serverPort) + "\n");
        copied = QFile::copy(qEnvironmentVariable("QUORIX_BIN_DIR") + "/Quorix_net",
                             folder.path() + "/Quorix_net");
        SetProgramFolderOverride(folder.path() + "/");
    }
    ~RelayProgramFolder() {
        StopProcesses(RelayProgramPath());
        for (int wait = 0; wait < 100 && CountProcesses(RelayProgramPath()) > 0; ++wait)
            QTest::qWait(100);
        SetProgramFolderOverride(qEnvironmentVariable("QUORIX_SOURCE_DIR") + "/");
    }
    QTemporaryDir folder;
    bool copied = false;
};

} // namespace

class EditMonitorTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StorageFixture> fixture_;
    QTemporaryDir scripts_;
    int caseNumber_ = 0;

    QString ServerPath(const QString &relative) const { return fixture_->Root() + "/frank/" + relative; }

    QString Script(const QByteArray &body) {
        const QString path = scripts_.path() + QStringLiteral("/editor%1.sh").arg(++caseNumber_);
        WriteAll(path, "#!/bin/sh\n" + body + "\n");
        return path;
    }

    // One signed-in session in a folder of its own with `name` holding kOriginal, and the
    // opener handing files to the monitors, which start `script` with the local copy.
    struct Editing {
        Editing(StorageFixture &fixture, const QString &folder, const QString &script,
                const QString &user = QStringLiteral("frank"),
                const QString &password = QStringLiteral("frank-pass"))
            : t(fixture, user, password), monitors(t.session),
              opener(t.session, t.downloads, [script](const QString &path) {
                  QString error;
                  return LaunchedProgram::Start({QStringLiteral("/bin/sh"), script, path}, &error);
              }) {
            monitors.SetHandoffQuietLimit(kTestQuietLimit);
            opener.SetEditHandoff(&monitors);
            entered = t.signedIn && t.Enter(folder);
        }
        int Sent(const QString &verb) const {
            int count = 0;
            for (const QList<QVariant> &call : commands)
                count += call.at(0).toString().startsWith(verb, Qt::CaseInsensitive);
            return count;
        }

        TransferSession t;
        EditMonitors monitors;
        RemoteFileOpener opener;
        QSignalSpy commands{&SessionInternals::Ftp(t.session), &TFtpClient::command};
        bool entered = false;
    };

    QString ServerFolder(const QString &name) {
        const QString folder = QStringLiteral("Edit%1").arg(++caseNumber_);
        WriteAll(ServerPath(folder + "/" + name), kOriginal);
        return folder;
    }

private slots:
    void initTestCase() {
        fixture_ = StartStorageFixture();
        QVERIFY2(fixture_->Started(), qPrintable(fixture_->Error()));
    }
    void init() { ShutdownFlag() = false; }

    // Each editor runs as a real process on the local copy; whatever it does, the server ends
    // with the bytes it wrote last (or the original when the user declined or nothing
    // changed), one question per save, the lock released once, and the copy deleted by the
    // keep-alive's next pass.
    void savesBack_data() {
        QTest::addColumn<QByteArray>("editor");
        QTest::addColumn<QList<MessageResult>>("answers");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QByteArray>("serverBytes");
        QTest::addColumn<int>("stores");
        using R = MessageResult;
        const QStringList twoQuestions{"savechanges", "savechanges"};
        QTest::newRow("two saves, each asked and uploaded")
            << QByteArray("sleep 2; printf one > \"$1\"; sleep 5; printf two > \"$1\"; sleep 3")
            << QList<R>{R::Yes, R::Yes} << twoQuestions << QByteArray("two") << 2;
        QTest::newRow("No, then the next save asks again")
            << QByteArray("sleep 2; printf one > \"$1\"; sleep 5; printf two > \"$1\"; sleep 3")
            << QList<R>{R::No, R::Yes} << twoQuestions << QByteArray("two") << 1;
        QTest::newRow("No to the only save keeps the server's file")
            << QByteArray("sleep 2; printf one > \"$1\"; sleep 4") << QList<R>{R::No}
            << QStringList{"savechanges"} << kOriginal << 0;
        // The program keeps the file open for writing: the save fails ("notnow") and goes up
        // without a question once the program has ended.
        QTest::newRow("held open: notnow, then saved when the program ends")
            << QByteArray("exec 3>>\"$1\"; sleep 2; printf held > \"$1\"; sleep 6; exec 3>&-")
            << QList<R>{R::Yes, R::Ok} << QStringList{"savechanges", "notnow"} << QByteArray("held") << 1;
        // Same size and time as the old copy: only the inode tells the new file apart.
        QTest::newRow("write then rename")
            << QByteArray("sleep 2; printf renamed > \"$1.new\"; touch -r \"$1\" \"$1.new\"; "
                          "mv \"$1.new\" \"$1\"; sleep 4")
            << QList<R>{R::Yes} << QStringList{"savechanges"} << QByteArray("renamed") << 1;
        QTest::newRow("file removed for 300 ms")
            << QByteArray("sleep 2; rm \"$1\"; sleep 0.3; printf back > \"$1\"; sleep 4") << QList<R>{R::Yes}
            << QStringList{"savechanges"} << QByteArray("back") << 1;
        // Hands the file to a second process and ends at once; that one keeps the file open
        // longer than the quiet limit, then writes and ends.
        QTest::newRow("hand-off to another process")
            << QByteArray("( sleep 1; exec 3<\"$1\"; sleep 6; printf handed > \"$1\"; sleep 1 ) &")
            << QList<R>{R::Yes} << QStringList{"savechanges"} << QByteArray("handed") << 1;
        QTest::newRow("unchanged: only the lock goes")
            << QByteArray("sleep 6") << QList<R>{} << QStringList{} << kOriginal << 0;
    }
    void savesBack() {
        QFETCH(QByteArray, editor);
        QFETCH(QList<MessageResult>, answers);
        QFETCH(QStringList, shown);
        QFETCH(QByteArray, serverBytes);
        QFETCH(int, stores);

        const QString folder = ServerFolder("notes.txt");
        Editing e(*fixture_, folder, Script(editor));
        QVERIFY(e.entered);
        for (MessageResult answer : answers)
            e.t.prompts.Answer(answer);
        LogCapture log;
        e.opener.OpenRemoteFile("notes.txt", "notes.txt");
        const QString local = e.opener.LastLocalPath();
        QCOMPARE(e.monitors.ActiveMonitorCount(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(e.monitors.ActiveMonitorCount(), 0, kEditLimitMs);
        QTRY_VERIFY(e.monitors.FinishedFiles().contains(local));

        QCOMPARE(e.t.prompts.Keys(), shown);
        QCOMPARE(Sha256(ReadAll(ServerPath(folder + "/notes.txt"))), Sha256(serverBytes));
        QCOMPARE(e.Sent("STOR"), stores);
        QCOMPARE(e.Sent("SITE rellock"), 1);
        QVERIFY(e.monitors.PendingSaves().isEmpty());
        // The list of the folder shows what the server holds now, without a listing by hand.
        const std::optional<TFileFoundData> listed = e.t.session.Listing().FindEntry("notes.txt");
        QVERIFY(listed);
        QCOMPARE(listed->Size(), qint64(serverBytes.size()));
        QCOMPARE(log.Contains("Threaded save of " + local + " failed. Putting in queue"),
                 shown.contains("notnow"));
        const QString notNowStatus = FormatMessage(GetMessageText("notnow"), "notes.txt");
        QCOMPARE(e.t.window.statusTexts.contains(notNowStatus), shown.contains("notnow"));

        QVERIFY(QFileInfo::exists(local));
        e.t.session.KeepAliveTick();
        QVERIFY(!QFileInfo::exists(local));
        QVERIFY(e.monitors.FinishedFiles().isEmpty());
    }

    // A save-back cut short (Esc while it goes up) leaves the server's file as it was: no
    // shorter file in its place and no temporary file beside it.
    void cutSaveBackKeepsTheServersFile() {
        bool cut = false;
        const QString folder = ServerFolder("notes.txt");
        Editing e(
            *fixture_, folder,
            Script("sleep 2; head -c 67108864 /dev/zero | tr '\\0' y > \"$1.new\"; mv \"$1.new\" \"$1\"; "
                   "sleep 4"));
        QVERIFY(e.entered);
        e.t.prompts.Answer(MessageResult::Yes);
        e.opener.OpenRemoteFile("notes.txt", "notes.txt");
        connect(&e.t.session, &StorageSession::transferProgress, &e.t.session, [&](qint64 count, qint64) {
            if (count > 0 && !std::exchange(cut, true))
                e.t.session.CancelOperation();
        });
        QTRY_VERIFY_WITH_TIMEOUT(cut && SessionInternals::Ftp(e.t.session).Ready(), kEditLimitMs);
        QCOMPARE(e.Sent("STOR"), 1);
        QCOMPARE(ReadAll(ServerPath(folder + "/notes.txt")), kOriginal);
        // The server drops the cut upload's temporary file once it has answered.
        QTRY_COMPARE(TreeOf(ServerPath(folder)), QStringList{"notes.txt"});
        QCOMPARE(e.Sent("ABOR"), 1);
        QVERIFY(SessionInternals::Ftp(e.t.session).Connected());
        QTRY_COMPARE_WITH_TIMEOUT(e.monitors.ActiveMonitorCount(), 0, kEditLimitMs);
    }

    // A save that fails after the program ended waits in the pending list while the relay is
    // gone, keeps its local copy, and goes up at a tick after the connection came back.
    void pendingSaveSurvivesALostConnection() {
        const QString folder = ServerFolder("draft.txt");
        Editing e(*fixture_, folder,
                  Script("exec 3>>\"$1\"; sleep 2; printf survived > \"$1\"; sleep 8; exec 3>&-"));
        QVERIFY(e.entered);
        e.t.prompts.Answer(MessageResult::Yes);
        e.t.prompts.Answer(MessageResult::Ok);
        e.opener.OpenRemoteFile("draft.txt", "draft.txt");
        const QString local = e.opener.LastLocalPath();
        QTRY_COMPARE_WITH_TIMEOUT(e.t.prompts.Keys(), (QStringList{"savechanges", "notnow"}), kEditLimitMs);
        fixture_->StopRelay();

        QTRY_COMPARE_WITH_TIMEOUT(e.monitors.ActiveMonitorCount(), 0, kEditLimitMs);
        QCOMPARE(e.monitors.PendingSaves().size(), 1);
        QCOMPARE(e.monitors.PendingSaves().first().localPath, local);
        e.t.session.KeepAliveTick(); // no server: the save waits, nothing is deleted
        e.monitors.RunFinishedFilesPass();
        QCOMPARE(e.monitors.PendingSaves().size(), 1);
        QCOMPARE(ReadAll(local), QByteArray("survived"));
        QCOMPARE(ReadAll(ServerPath(folder + "/draft.txt")), kOriginal);

        QVERIFY(fixture_->StartRelay());
        for (int tick = 0; tick < 30 && !e.monitors.PendingSaves().isEmpty(); ++tick) {
            e.t.session.KeepAliveTick();
            QTest::qWait(300);
        }
        QVERIFY(e.monitors.PendingSaves().isEmpty());
        QCOMPARE(Sha256(ReadAll(ServerPath(folder + "/draft.txt"))), Sha256("survived"));
        QVERIFY(!QFileInfo::exists(local));
        QVERIFY(e.t.session.IsSignedIn());
    }

    // The connection goes while a file is open for editing (the server stops, or the relay
    // dies): the program keeps running and says that the save waits, the silent reconnect
    // starts a dead relay again, and the change saved meanwhile goes up once the session is
    // back.
    void editWaitsForALostConnection_data() {
        QTest::addColumn<bool>("relayDies");
        QTest::newRow("server stops") << false;
        QTest::newRow("relay dies") << true;
    }
    void editWaitsForALostConnection() {
        QFETCH(bool, relayDies);
        const QString folder = ServerFolder("away.txt");
        const QString go = scripts_.path() + QStringLiteral("/go%1").arg(caseNumber_);
        Editing e(*fixture_, folder,
                  Script("n=0; while [ ! -e '" + go.toUtf8() +
                         "' ] && [ $n -lt 600 ]; do sleep 0.1; "
                         "n=$((n+1)); done; printf offline > \"$1\"; sleep 3"));
        QVERIFY(e.entered);
        std::optional<RelayProgramFolder> programFolder;
        if (relayDies) {
            programFolder.emplace(fixture_->ServerPort());
            QVERIFY(programFolder->copied);
        }
        e.t.prompts.Answer(MessageResult::Ok);  // lostconn.editing
        e.t.prompts.Answer(MessageResult::Yes); // savechanges
        e.t.prompts.Answer(MessageResult::Ok);  // notnow, while the server is away
        e.opener.OpenRemoteFile("away.txt", "away.txt");
        QCOMPARE(e.monitors.ActiveMonitorCount(), 1);
        if (relayDies)
            fixture_->StopRelay();
        else
            fixture_->StopServer();

        for (int tick = 0; tick < 50 && !e.t.prompts.Keys().contains("lostconn.editing"); ++tick) {
            e.t.session.KeepAliveTick();
            QTest::qWait(200);
        }
        QCOMPARE(e.t.prompts.Keys(), QStringList{"lostconn.editing"});
        QCOMPARE(e.t.window.statusTexts.contains(GetText("editswait")), true);
        WriteAll(go, "go");
        if (!relayDies) {
            QTRY_COMPARE_WITH_TIMEOUT(e.monitors.PendingSaves().size(), 1, kEditLimitMs);
            QCOMPARE(ReadAll(ServerPath(folder + "/away.txt")), kOriginal);
            QVERIFY(fixture_->StartServer());
        }
        for (int tick = 0; tick < 100 && ReadAll(ServerPath(folder + "/away.txt")) != "offline"; ++tick) {
            e.t.session.KeepAliveTick();
            QTest::qWait(200);
        }
        QCOMPARE(ReadAll(ServerPath(folder + "/away.txt")), QByteArray("offline"));
        QVERIFY(e.monitors.PendingSaves().isEmpty());
        QCOMPARE(e.t.window.exitRequests, 0);
        QVERIFY(!e.t.prompts.Keys().contains("lostconn"));
        QVERIFY(e.t.session.IsSignedIn());
        QTRY_COMPARE_WITH_TIMEOUT(e.monitors.ActiveMonitorCount(), 0, kEditLimitMs);
        programFolder.reset();
        if (relayDies)
            QVERIFY(fixture_->StartRelay());
    }

    // A save-back over the quota says "filetoolarge" once; the save then waits silently at
    // every tick, the status line saying what waits, and goes up once room is made.
    void saveOverTheQuotaAsksOnce() {
        const QString used = fixture_->Root() + "/alice/used.bin";
        const QString server = fixture_->Root() + "/alice/Quota/big.txt";
        WriteAll(server, kOriginal);
        // Alice's use as the other tests expect it.
        const auto restoreUse = qScopeGuard([&] {
            QFile::remove(server);
            WriteAll(used, QByteArray(8192 * 1024, 'u'));
        });
        Editing e(*fixture_, "Quota", Script("sleep 2; head -c 3000000 /dev/zero > \"$1\"; sleep 3"), "alice",
                  "alice-pass");
        QVERIFY(e.entered);
        e.t.prompts.Answer(MessageResult::Yes); // savechanges
        e.opener.OpenRemoteFile("big.txt", "big.txt");
        QTRY_COMPARE_WITH_TIMEOUT(e.monitors.ActiveMonitorCount(), 0, kEditLimitMs);
        QCOMPARE(e.monitors.PendingSaves().size(), 1);
        for (int tick = 0; tick < 3; ++tick)
            e.t.session.KeepAliveTick();
        QCOMPARE(e.t.prompts.Keys(), (QStringList{"savechanges", "filetoolarge"}));
        QCOMPARE(e.t.window.statusTexts.last(), FormatText(GetText("savewaitsforroom"), {"big.txt"}));
        QCOMPARE(ReadAll(server), kOriginal);

        WriteAll(used, "u"); // room is made
        e.t.session.KeepAliveTick();
        QVERIFY(e.monitors.PendingSaves().isEmpty());
        QCOMPARE(Sha256(ReadAll(server)), Sha256(QByteArray(3000000, '\0')));
        QCOMPARE(e.t.prompts.Keys(), (QStringList{"savechanges", "filetoolarge"}));
    }

    // A changed copy an earlier run kept is offered at the next sign-in of its account:
    // uploaded to where it came from (and gone from the cache), or kept for the next one.
    void keptCopyOfferedAtSignIn_data() {
        QTest::addColumn<QList<MessageResult>>("answers");
        QTest::addColumn<bool>("uploaded");
        QTest::newRow("upload it") << QList<MessageResult>{MessageResult::Yes} << true;
        QTest::newRow("keep it") << QList<MessageResult>{MessageResult::No, MessageResult::No} << false;
    }
    void keptCopyOfferedAtSignIn() {
        QFETCH(QList<MessageResult>, answers);
        QFETCH(bool, uploaded);
        const QString folder = ServerFolder("kept.txt");
        TransferSession t(*fixture_);
        QVERIFY(t.signedIn);
        const QString local = t.cache.path() + "/999999_1/kept.txt";
        WriteAll(local, kOriginal);
        NoteOpenedCopy(local, "frank", t.session.HomeFolder() + "/" + folder + "/kept.txt");
        WriteAll(local, "saved after the connection went");
        WriteAll(t.cache.path() + "/999998_1/other.txt", "not an opened copy");
        for (MessageResult answer : answers)
            t.prompts.Answer(answer);

        OfferKeptCopies(t.session, t.cache.path());
        QCOMPARE(t.prompts.Keys(),
                 (uploaded ? QStringList{"keptcopy"} : QStringList{"keptcopy", "keptcopy.show"}));
        QCOMPARE(ReadAll(ServerPath(folder + "/kept.txt")),
                 uploaded ? QByteArray("saved after the connection went") : kOriginal);
        QCOMPARE(QFileInfo::exists(local), !uploaded);
        t.prompts.messages.clear();
        TransferSession alice(*fixture_, "alice", "alice-pass");
        OfferKeptCopies(alice.session, t.cache.path()); // not alice's copy
        QVERIFY(!alice.prompts.Keys().contains("keptcopy"));
    }

    // Every ended watch gives back its descriptors (stop event, folder events, their wait
    // set, the program's handle): a user has 128 inotify instances for all programs.
    void endedWatchesReleaseTheirDescriptors() {
        const QString folder = ServerFolder("d1.txt");
        WriteAll(ServerPath(folder + "/d2.txt"), kOriginal);
        WriteAll(ServerPath(folder + "/d3.txt"), kOriginal);
        Editing e(*fixture_, folder, Script("sleep 6"));
        QVERIFY(e.entered);
        const auto openDescriptors = [] {
            return QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
        };
        e.t.session.KeepAliveTick(); // the connections a tick keeps are open already
        const qsizetype before = openDescriptors();
        for (const QString name : {"d1.txt", "d2.txt", "d3.txt"})
            e.opener.OpenRemoteFile(name, name);
        QCOMPARE(e.monitors.ActiveMonitorCount(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(e.monitors.ActiveMonitorCount(), 0, kEditLimitMs);
        QTRY_VERIFY(
            std::all_of(e.monitors.MonitorList().cbegin(), e.monitors.MonitorList().cend(),
                        [](const auto &m) { return m->CurrentState() == TAppMonitorThread::State::Ended; }));
        e.t.session.KeepAliveTick();
        QCOMPARE(e.monitors.MonitorList().size(), std::size_t(3)); // kept with the window
        QCOMPARE(openDescriptors(), before);
    }

    // A handed-off file is watched while any process has it open; a minute after the last
    // one closed it (and nothing changed), the watch ends and the lock goes.
    void handedOffWatchEndsAMinuteAfterTheLastClose() {
        const QString folder = ServerFolder("h.txt");
        Editing e(*fixture_, folder, Script("( exec 3<\"$1\"; sleep 4 ) &"));
        QVERIFY(e.entered);
        e.monitors.SetHandoffQuietLimit(EditMonitors::kHandoffQuietLimit);
        e.opener.OpenRemoteFile("h.txt", "h.txt");
        const QString local = e.opener.LastLocalPath();
        QElapsedTimer sinceOpen;
        sinceOpen.start();
        QTRY_VERIFY_WITH_TIMEOUT(OpenByAnyProcess(local), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!OpenByAnyProcess(local), 10'000);
        QElapsedTimer sinceClose;
        sinceClose.start();
        QTRY_COMPARE_WITH_TIMEOUT(e.monitors.ActiveMonitorCount(), 0, 120'000);
        QVERIFY2(sinceClose.elapsed() >= 55'000, qPrintable(QString::number(sinceClose.elapsed())));
        QVERIFY2(sinceClose.elapsed() < 90'000, qPrintable(QString::number(sinceClose.elapsed())));
        QCOMPARE(e.Sent("SITE rellock"), 1);
        QCOMPARE(e.Sent("STOR"), 0);
    }

    // The end of the program stops every monitor at once: nothing asked, nothing saved, no
    // lock released, and the destruction counts the monitors down to 0.
    void shutdownStopsMonitorsWithoutReleasingLocks() {
        const QString folder = ServerFolder("a.txt");
        WriteAll(ServerPath(folder + "/b.txt"), kOriginal);
        Editing e(*fixture_, folder, Script("sleep 2; printf late > \"$1\"; sleep 8"));
        QVERIFY(e.entered);
        LogCapture log;
        const int before = TAppMonitorThread::MonitorCount();
        e.opener.OpenRemoteFile("a.txt", "a.txt");
        e.opener.OpenRemoteFile("b.txt", "b.txt");
        QCOMPARE(TAppMonitorThread::MonitorCount(), before + 2);
        QCOMPARE(e.t.session.ActiveMonitorCount(), 2);
        QTest::qWait(1500); // both are waiting for their programs now

        ShutdownFlag() = true;
        e.t.session.Shutdown();
        e.monitors.Shutdown();
        QCOMPARE(TAppMonitorThread::MonitorCount(), 0);
        QVERIFY(e.monitors.MonitorList().empty());
        QVERIFY(log.Contains(QStringLiteral("thread destroy: %1").arg(before + 1)));
        QVERIFY(log.Contains(QStringLiteral("thread destroy: 0")));
        QTest::qWait(3000); // the programs wrote meanwhile; nobody asks
        QVERIFY(e.t.prompts.messages.isEmpty());
        QCOMPARE(e.Sent("SITE rellock"), 0);
        QCOMPARE(e.Sent("STOR"), 0);
    }

    // The same file opened twice in one session: the server keeps one lock for both, so the
    // first editor's end must leave it to the second, which saves back and then releases it.
    void sameFileOpenedTwiceKeepsItsLock() {
        const QString folder = ServerFolder("twice.txt");
        const QString first = scripts_.path() + "/twice-first";
        const QString go = scripts_.path() + "/twice-go";
        // Another session of the account, which sees the lock; signed in first, so that the
        // questions go to the editing session's prompts.
        TransferSession other(*fixture_);
        QVERIFY(other.signedIn && other.Enter(folder));
        // The first editor ends without a change; the second waits for the test's word,
        // then writes and ends.
        Editing e(*fixture_, folder,
                  Script("if mkdir \"" + first.toUtf8() +
                         "\" 2>/dev/null; then sleep 6; exit 0; fi\n"
                         "i=0; while [ ! -e \"" +
                         go.toUtf8() +
                         "\" ] && [ $i -lt 600 ]; do sleep 0.1; "
                         "i=$((i+1)); done\nprintf second > \"$1\"; sleep 1"));
        QVERIFY(e.entered);
        const auto lockedForOthers = [&] {
            return other.session.SendSiteCommand("chklock", "twice.txt").code == 201;
        };
        e.t.prompts.Answer(MessageResult::Yes); // the second editor's save

        e.opener.OpenRemoteFile("twice.txt", "twice.txt");
        e.opener.OpenRemoteFile("twice.txt", "twice.txt");
        QCOMPARE(e.monitors.ActiveMonitorCount(), 2);
        QVERIFY(lockedForOthers());
        QTRY_COMPARE_WITH_TIMEOUT(e.monitors.ActiveMonitorCount(), 1, kEditLimitMs);
        QVERIFY(lockedForOthers()); // the second still edits
        QCOMPARE(e.Sent("SITE rellock"), 0);

        WriteAll(go, "go");
        QTRY_COMPARE_WITH_TIMEOUT(e.monitors.ActiveMonitorCount(), 0, kEditLimitMs);
        QCOMPARE(e.t.prompts.Keys(), QStringList{"savechanges"});
        QCOMPARE(ReadAll(ServerPath(folder + "/twice.txt")), QByteArray("second"));
        QCOMPARE(e.Sent("SITE rellock"), 1);
        QVERIFY(!lockedForOthers());
    }

    // Signing out while a file is open for editing warns first.
    void signOutWithAnOpenFileWarns() {
        const QString folder = ServerFolder("c.txt");
        Editing e(*fixture_, folder, Script("sleep 8"));
        QVERIFY(e.entered);
        e.opener.OpenRemoteFile("c.txt", "c.txt");
        e.t.prompts.Answer(MessageResult::No); // fileopenwarning: go on
        e.t.prompts.Answer(MessageResult::No); // disconnect: stay
        e.t.session.Logout();
        QCOMPARE(e.t.prompts.Keys(), (QStringList{"fileopenwarning", "disconnect"}));
        QVERIFY(e.t.session.IsSignedIn());
    }
};

QTEST_GUILESS_MAIN(EditMonitorTest)
#include "test_edit_monitor.moc"
