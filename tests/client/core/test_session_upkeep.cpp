// The storage session against a scripted server: what the timers may do inside a request,
// which replies end a session, sign-out in the middle of a transfer, the path label, the
// free-space check after a listing, the single requests and the idle work queue.
#include "core/session/storage_session.h"
#include "core/util/log.h"
#include "core/util/process_services.h"
#include "core/util/tables.h"
#include "core/util/text_format.h"
#include "scripted_ftp_peer.h"
#include "scripted_prompts.h"
#include "session_internals.h"
#include "session_recorder.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <optional>
#include <thread>

class SessionUpkeepTest : public QObject {
    Q_OBJECT

    testsupport::TempDir dir_;

    // A peer whose PWD names `folder_`, and a session signed in to it.
    struct SignedInSession {
        ScriptedFtpPeer peer;
        QByteArray folder = "/home/x";
        std::unique_ptr<StorageSession> session;
        std::unique_ptr<SessionRecorder> recorder;
    };

    static std::unique_ptr<SignedInSession>
    SignIn(const std::function<void(ScriptedFtpPeer &)> &script = {}) {
        auto s = std::make_unique<SignedInSession>();
        SignedInSession *raw = s.get();
        s->peer.On("PWD", [raw](const QByteArray &) {
            return ScriptedFtpPeer::Reply("257 \"" + raw->folder + "\" is current\r\n");
        });
        if (script)
            script(s->peer);
        s->session = std::make_unique<StorageSession>(s->peer.Port());
        s->recorder = std::make_unique<SessionRecorder>(*s->session);
        if (!s->session->Login("u", "p"))
            return nullptr;
        return s;
    }

    // The PWD answered after 300 ms: timers and clicks come in during its wait.
    static void AnswerPwdSlowly(ScriptedFtpPeer &peer) {
        peer.On("PWD", [](const QByteArray &) {
            return ScriptedFtpPeer::Reply("257 \"/home/x\"\r\n", {}, false, 300);
        });
    }

private slots:
    void initTestCase() {
        SetProgramFolderOverride(qEnvironmentVariable("QUORIX_SOURCE_DIR") + "/"); // the shipped tables
        ReloadTables();
    }

    void timersSkipTheirTurnInsideARequest() {
        ScriptedPrompts prompts;
        auto s = SignIn();
        QVERIFY(s);
        StorageSession &session = *s->session;
        AnswerPwdSlowly(s->peer);
        SessionInternals::AliveTimer(session).start(1);
        SessionInternals::StatusTimer(session).start(1);
        s->recorder->statusTexts.clear();
        LogCapture log;
        const int sentBefore = s->peer.Received().size();
        QCOMPARE(session.GetCurrentFolder(), QString("/home/x"));
        SessionInternals::AliveTimer(session).stop();
        SessionInternals::StatusTimer(session).stop();
        // Nothing was asked of the server behind the running PWD, and no half answer shown.
        QVERIFY2(!log.Contains("not sent"), qPrintable(log.Lines().join('\n')));
        QVERIFY(!log.Contains("PWD failed"));
        QCOMPARE(s->recorder->statusTexts, QStringList());
        QCOMPARE(s->peer.Received().mid(sentBefore), QStringList{"PWD"});
    }

    // A request asked for inside another's wait (a click while a timer's request is out) is
    // refused at once: it cannot wait for the other, which ends only after it has returned.
    void requestInsideAnotherReturnsAtOnce() {
        ScriptedPrompts prompts;
        auto s = SignIn();
        QVERIFY(s);
        StorageSession &session = *s->session;
        AnswerPwdSlowly(s->peer);
        std::optional<qint64> innerMs;
        QTimer::singleShot(50, &session, [&] {
            QElapsedTimer inner;
            inner.start();
            session.RemoteSize(QStringLiteral("/home/x/file"));
            innerMs = inner.elapsed();
        });
        QTimer::singleShot(5000, &session, [&] { session.CancelOperation(); }); // a hang ends
        const int sentBefore = s->peer.Received().size();
        QCOMPARE(session.GetCurrentFolder(), QString("/home/x"));
        QVERIFY(innerMs.has_value());
        QVERIFY2(*innerMs < 1000, qPrintable(QString::number(*innerMs)));
        QCOMPARE(s->peer.Received().mid(sentBefore), QStringList{"PWD"});
    }

    // Signed in and left alone, the two timers that started together at sign-in both do
    // their work: the keep-alive's idle folder check every tick and its new-mail check once a
    // minute, although the status timer's tick (background work) comes at the same moments.
    void idleSessionKeepsItsUpkeep() {
        ScriptedPrompts prompts;
        auto s = SignIn([](ScriptedFtpPeer &peer) { peer.On("SITE CHKMAIL", "200 0\r\n"); });
        QVERIFY(s);
        const int sentBefore = s->peer.Received().size();
        const auto sent = [&](const QString &command) {
            return int(s->peer.Received().mid(sentBefore).count(command));
        };
        QElapsedTimer idle;
        idle.start();
        // The mail check is due after a minute, by then the folder check came twelve times;
        // a loaded machine may be late.
        while (idle.elapsed() < 90'000 && sent("SITE CHKMAIL") == 0)
            QTest::qWait(200);
        QCOMPARE(sent("SITE CHKMAIL"), 1);
        QVERIFY2(sent("PWD") >= 8, qPrintable(s->peer.Received().mid(sentBefore).join(' ')));
        QVERIFY(prompts.messages.isEmpty());
    }

    // Work that holds the ticks keeps them held through what it does meanwhile (a listing,
    // a keep-alive pass run by hand, a pause of its own), and both come back at its end.
    void pausedTicksStayHeldThroughNestedWork_data() {
        QTest::addColumn<QString>("inside");
        QTest::newRow("listing") << "listing";
        QTest::newRow("keep-alive pass") << "tick";
        QTest::newRow("nested pause") << "pause";
    }
    void pausedTicksStayHeldThroughNestedWork() {
        QFETCH(QString, inside);
        ScriptedPrompts prompts;
        auto s = SignIn();
        QVERIFY(s);
        StorageSession &session = *s->session;
        QTimer &alive = SessionInternals::AliveTimer(session);
        QTimer &status = SessionInternals::StatusTimer(session);
        {
            const SessionUpkeep::Pause pause = session.PauseUpkeep();
            if (inside == "listing")
                session.RefreshListing();
            else if (inside == "tick")
                session.KeepAliveTick();
            else
                const SessionUpkeep::Pause inner = session.PauseUpkeep();
            QVERIFY(!alive.isActive());
            QVERIFY(!status.isActive());
        }
        QVERIFY(alive.isActive());
        QVERIFY(status.isActive());
    }

    void onlyLostConnectionRepliesEndTheSession_data() {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<bool>("lost");
        for (const char *code : {"450", "500", "501", "550", "552", "553"})
            QTest::newRow(code) << QByteArray(code) << false;
        QTest::newRow("421 service closing") << QByteArray("421") << true;
        QTest::newRow("530 not signed in") << QByteArray("530") << true;
    }
    void onlyLostConnectionRepliesEndTheSession() {
        QFETCH(QByteArray, code);
        QFETCH(bool, lost);
        ScriptedPrompts prompts;
        auto s = SignIn();
        QVERIFY(s);
        QCOMPARE(s->session->SendRawCommand("CODE " + code).code, code.toInt());
        s->session->KeepAliveTick();
        QCOMPARE(prompts.Keys().contains("lostconn"), lost);
        QCOMPARE(s->recorder->exitRequests, lost ? 1 : 0);
        QCOMPARE(SessionInternals::Ftp(*s->session).Connected(), !lost);
    }

    void signOutDuringATransferClosesTheConnection() {
        ScriptedPrompts prompts;
        auto s = SignIn([](ScriptedFtpPeer &peer) {
            // A transfer that never ends by itself.
            peer.On("RETR", [](const QByteArray &) {
                return ScriptedFtpPeer::Reply({}, QByteArray(256 * 1024, 'b'), true);
            });
        });
        QVERIFY(s);
        StorageSession &session = *s->session;
        session.SetTransferTotal(1024 * 1024);
        int signOuts = 0;
        connect(&session, &StorageSession::transferProgress, this, [&](qint64 count, qint64 total) {
            QCOMPARE(total, 1024 * 1024);
            if (count > 0 && signOuts++ == 0)
                session.Disconnect();
        });
        const QString local = QString::fromStdString(dir_.path().string()) + "/big.bin";
        QVERIFY(!session.Get("/home/x/big.bin", local));
        QCOMPARE(signOuts, 1);
        QVERIFY(!SessionInternals::Ftp(session).Connected());
        QCOMPARE(session.ConnectionStateValue(), int(StorageSession::NotConnected));
        QCOMPARE(s->session->ShownPage(), SessionPage::None);
        QCOMPARE(session.TransferCount(), 0);
        QVERIFY(!QFile::exists(local));
        QVERIFY(testsupport::WaitUntil(
            [&] {
                QCoreApplication::processEvents();
                return !s->peer.ClientConnected();
            },
            std::chrono::seconds(5)));
    }

    void pathLabelAndMailboxIndicator_data() {
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<QString>("label"); // "INBOX" stands for the text "inbox.name"
        QTest::addColumn<bool>("indicatorGoes");
        QTest::newRow("home, by its name") << QByteArray("/home/x") << "x" << false;
        QTest::newRow("below home") << QByteArray("/home/x/Holiday") << "Holiday" << false;
        QTest::newRow("two below home") << QByteArray("/home/x/Holiday/2026") << "Holiday/2026" << false;
        QTest::newRow("the mailbox") << QByteArray("/home/x/Inbox") << "INBOX" << true;
        QTest::newRow("a deeper Inbox") << QByteArray("/home/x/Projects/Inbox") << "Projects/Inbox" << false;
        QTest::newRow("outside home") << QByteArray("/home/y/shared") << "home/y/shared" << false;
    }
    void pathLabelAndMailboxIndicator() {
        QFETCH(QByteArray, folder);
        QFETCH(QString, label);
        QFETCH(bool, indicatorGoes);
        ScriptedPrompts prompts;
        auto s = SignIn();
        QVERIFY(s);
        s->folder = folder;
        s->recorder->mailIndicator = true;
        s->session->RefreshListing();
        if (label == "INBOX")
            label = GetText("inbox.name");
        else if (label.endsWith("Inbox"))
            label = s->session->Listing().DisplayName(label, true);
        QCOMPARE(s->recorder->pathLabel, label);
        QCOMPARE(s->recorder->mailIndicator, !indicatorGoes);
    }

    // A quota check whose getsp gets no answer (here: refused because a PWD is still running)
    // knows nothing about the quota; it must not say the quota is exceeded.
    void quotaCheckWithoutAnAnswerIsNoRefusal() {
        ScriptedPrompts prompts;
        auto s = SignIn([](ScriptedFtpPeer &peer) { peer.On("SITE getsp", "200 2048 10240\r\n"); });
        QVERIFY(s);
        StorageSession &session = *s->session;
        QCOMPARE(session.Quota(), 10240); // known from the sign-in
        AnswerPwdSlowly(s->peer);
        prompts.messages.clear();
        std::optional<bool> exceeded;
        QTimer::singleShot(50, &session, [&] { exceeded = session.QuotaCheck(); });
        QCOMPARE(session.GetCurrentFolder(), QString("/home/x"));
        QVERIFY(exceeded.has_value());
        QVERIFY(!*exceeded);
        QCOMPARE(prompts.Keys(), QStringList());
    }

    void freeSpaceAfterAListing_data() {
        QTest::addColumn<QByteArray>("getsp");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("statusText");
        QTest::newRow("full") << QByteArray("200 0 10240") << QStringList{"nospace"}
                              << FormatText(GetText("quotastring"), {"u", 10.0, 10, 0.0});
        // Over the quota (the server counted a transfer it then dropped): no negative free space.
        QTest::newRow("over the quota") << QByteArray("200 -1024 1048576") << QStringList{"nospace"}
                                        << FormatText(GetText("quotastring"), {"u", 1025.0, 1024, 0.0});
        QTest::newRow("room left") << QByteArray("200 2048 10240") << QStringList{}
                                   << FormatText(GetText("quotastring"), {"u", 8.0, 10, 2.0});
        // Kilobyte counts past 2^31: an account of several terabytes, not "unlimited".
        QTest::newRow("terabytes") << QByteArray("200 3221225472 8589934592") << QStringList{}
                                   << FormatText(GetText("quotastring"),
                                                 {"u", 5242880.0, 8388608LL, 3145728.0});
        QTest::newRow("no numbers") << QByteArray("200") << QStringList{}
                                    << FormatText(GetText("unlimitedquotastring"), {"u"});
    }
    void freeSpaceAfterAListing() {
        QFETCH(QByteArray, getsp);
        QFETCH(QStringList, messages);
        QFETCH(QString, statusText);
        ScriptedPrompts prompts;
        auto s = SignIn([getsp](ScriptedFtpPeer &peer) { peer.On("SITE getsp", getsp + "\r\n"); });
        QVERIFY(s);
        prompts.messages.clear();
        s->session->RefreshListing();
        QCOMPARE(prompts.Keys(), messages);
        QCOMPARE(s->recorder->statusTexts.last(), statusText);
    }

    void singleRequestsCollapseDoubleSlashes_data() {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("delete") << "Dele" << QStringList{"DELE /home/x/a.txt"};
        QTest::newRow("make folder") << "Mkd" << QStringList{"MKD /home/x/a.txt"};
        QTest::newRow("remove folder") << "Rmd" << QStringList{"RMD /home/x/a.txt"};
        QTest::newRow("rename") << "Rename" << QStringList{"RNFR /home/x/a.txt", "RNTO /home/x/b.txt"};
    }
    void singleRequestsCollapseDoubleSlashes() {
        QFETCH(QString, request);
        QFETCH(QStringList, sent);
        ScriptedPrompts prompts;
        auto s = SignIn([](ScriptedFtpPeer &peer) {
            peer.On("RNFR", "350 Go on\r\n");
            peer.On("RNTO", "250 Renamed\r\n");
        });
        QVERIFY(s);
        StorageSession &session = *s->session;
        const int before = s->peer.Received().size();
        const QString path = "/home/x//a.txt";
        bool ok = false;
        if (request == "Dele")
            ok = session.Dele(path).ok;
        else if (request == "Mkd")
            ok = session.Mkd(path).ok;
        else if (request == "Rmd")
            ok = session.Rmd(path).ok;
        else
            ok = session.Rename(path, "/home//x/b.txt").ok;
        QVERIFY(ok);
        QCOMPARE(s->peer.Received().mid(before), sent);
        QVERIFY(session.Idle());
    }

    // Each request says why it failed in its own result: what runs after it (the keep-alive's
    // PWD, a request from inside its wait) changes nothing the caller reads.
    void requestResultsKeepTheirOwnReply_data() {
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("failure");
        QTest::newRow("delete refused") << "Dele" << false << 550 << "550 No such file";
        QTest::newRow("folder made") << "Mkd" << true << 257 << "257 Made";
        QTest::newRow("rename refused at RNTO") << "Rename" << false << 553 << "553 Name taken";
        QTest::newRow("size of a missing file") << "Size" << false << 550 << "550 No such file";
        QTest::newRow("request inside another's wait")
            << "Inner" << false << 0 << "Another request is running";
    }
    void requestResultsKeepTheirOwnReply() {
        QFETCH(QString, request);
        QFETCH(bool, ok);
        QFETCH(int, code);
        QFETCH(QString, failure);
        ScriptedPrompts prompts;
        auto s = SignIn([](ScriptedFtpPeer &peer) {
            peer.On("DELE", "550 No such file\r\n");
            peer.On("SIZE", "550 No such file\r\n");
            peer.On("MKD", "257 Made\r\n");
            peer.On("RNFR", "350 Go on\r\n");
            peer.On("RNTO", "553 Name taken\r\n");
        });
        QVERIFY(s);
        StorageSession &session = *s->session;
        RequestResult result;
        if (request == "Dele") {
            result = session.Dele("/home/x/a.txt");
        } else if (request == "Mkd") {
            result = session.Mkd("/home/x/a");
        } else if (request == "Rename") {
            result = session.Rename("/home/x/a.txt", "/home/x/b.txt");
        } else if (request == "Size") {
            result = session.Size("/home/x/a.txt");
            QCOMPARE(result.size, -1);
        } else {
            AnswerPwdSlowly(s->peer);
            QTimer::singleShot(50, &session, [&] { result = session.Dele("/home/x/a.txt"); });
            QCOMPARE(session.GetCurrentFolder(), QString("/home/x"));
        }
        QCOMPARE(session.GetCurrentFolder(), QString("/home/x")); // the next request answers 257
        QCOMPARE(result.ok, ok);
        QCOMPARE(result.code, code);
        QCOMPARE(result.Failure(), failure);
    }

    // Each way the session can turn idle says so once it has, and only then.
    void becameIdleAtEachEnd_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("announced"); // counted once the action returned
        QTest::addColumn<int>("inside");    // counted while the action ran
        QTest::newRow("a single request ended") << "request" << 1 << 0;
        QTest::newRow("an operation of several requests ended") << "operation" << 1 << 0;
        QTest::newRow("the last background work ended") << "background" << 1 << 0;
        QTest::newRow("background work with a request in it") << "background request" << 2 << 1;
        QTest::newRow("the user's operation let the session go") << "busy" << 1 << 0;
    }
    void becameIdleAtEachEnd() {
        QFETCH(QString, action);
        QFETCH(int, announced);
        QFETCH(int, inside);
        ScriptedPrompts prompts;
        auto s = SignIn([](ScriptedFtpPeer &peer) { peer.On("SITE getsp", "200 2048 10240\r\n"); });
        QVERIFY(s);
        StorageSession &session = *s->session;
        SessionInternals::AliveTimer(session).stop();
        SessionInternals::StatusTimer(session).stop();
        QSignalSpy idle(&session, &StorageSession::becameIdle);
        int seenInside = -1;
        if (action == "request") {
            session.ReadFreeSpace();
        } else if (action == "background") {
            StorageSession::BackgroundWork background(session);
        } else if (action == "background request") {
            StorageSession::BackgroundWork background(session);
            session.ReadFreeSpace();
            seenInside = idle.size();
        } else if (action == "busy") {
            session.SetBusy(true);
            session.SetBusy(false);
        } else {
            session.UpdatePermissions(); // a PWD and SITE requests inside one operation
        }
        if (seenInside >= 0)
            QCOMPARE(seenInside, inside);
        QCOMPARE(idle.size(), announced);
        QVERIFY(session.Idle());
    }

    // A step posted while a request runs runs as soon as the session becomes idle, on the
    // first pass of the event loop after that, not at a later retry.
    void idleQueueWaitsForTheRunningRequest() {
        ScriptedPrompts prompts;
        auto s = SignIn();
        QVERIFY(s);
        StorageSession &session = *s->session;
        AnswerPwdSlowly(s->peer);
        bool ranWhileIdle = false;
        int runs = 0;
        std::shared_ptr<IdleStep> step;
        // Posted from another thread while the PWD is in flight.
        QTimer::singleShot(50, this, [&] {
            std::thread poster([&] {
                step = session.RunWhenIdle([&] {
                    ranWhileIdle = session.Idle();
                    ++runs;
                    QCOMPARE(session.GetCurrentFolder(), QString("/home/x")); // a step may talk to the server
                });
            });
            poster.join();
        });
        session.GetCurrentFolder();
        QVERIFY(step);
        QCOMPARE(step->Current(), IdleStep::State::Pending); // not inside the PWD's wait
        QCoreApplication::processEvents();
        QCOMPARE(step->Current(), IdleStep::State::Done);
        QVERIFY(ranWhileIdle);
        QCOMPARE(runs, 1);
    }

    // A thread waiting for a step is released by closing the queue or by dropping the step,
    // and a dropped step never runs.
    void idleStepWaitersAreReleased_data() {
        QTest::addColumn<bool>("close");
        QTest::newRow("the queue closes") << true;
        QTest::newRow("the waiter drops its step") << false;
    }
    void idleStepWaitersAreReleased() {
        QFETCH(bool, close);
        bool idle = false;
        IdleWorkQueue queue([&] { return idle; });
        bool ran = false;
        const auto step = queue.Post([&] { ran = true; });
        std::atomic<int> state{-1};
        std::thread waiter([&] { state = int(step->Wait()); });
        QTest::qWait(200);
        QCOMPARE(state.load(), -1); // still waiting
        close ? queue.Close() : step->Drop();
        waiter.join();
        QCOMPARE(state.load(), int(IdleStep::State::Cancelled));
        idle = true;
        queue.RunPending();
        QVERIFY(!ran);
        QCOMPARE(queue.Post([] {})->Current(), close ? IdleStep::State::Cancelled : IdleStep::State::Pending);
    }
};

QTEST_GUILESS_MAIN(SessionUpkeepTest)
#include "test_session_upkeep.moc"
