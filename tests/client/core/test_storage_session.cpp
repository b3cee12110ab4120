// The storage session through the real relay and the reference server.
#include "core/session/storage_session.h"
#include "core/util/log.h"
#include "core/util/process_services.h"
#include "core/util/tables.h"
#include "core/util/text_format.h"
#include "running_relay.h"
#include "scripted_prompts.h"
#include "session_internals.h"
#include "session_recorder.h"
#include "storage_fixture.h"

#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <optional>

// Where a sign-in goes: the fixture's relay, a port nobody listens on, or a relay whose
// server is not there.
enum class Reach { Service, NoRelay, NoServer };

// Drives StorageSession objects against one running relay and server, and compares the commands
// sent, the prompts asked and the state reported. The fixture is started once and shared by the
// test slots, while each slot makes its own session and signs in anew. Prompts are answered from a
// script, so an answer has to be queued before the call that asks. Spies and log captures record
// only from their creation on, which is why some stand before the sign-in and others after it. A
// slot that stops the relay or the server starts it again for the slots that follow.
class StorageSessionTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StorageFixture> fixture_;

    std::unique_ptr<StorageSession> Session() {
        return std::make_unique<StorageSession>(fixture_->RelayPort());
    }

    // Takes the first argument of each recorded signal, in the order sent. It suits spies on
    // TFtpClient::command, whose first argument is the command line.
    static QStringList Commands(const QSignalSpy &spy) {
        QStringList lines;
        for (const QList<QVariant> &call : spy)
            lines << call.at(0).toString();
        return lines;
    }

private slots:
    void initTestCase() {
        fixture_ = StartStorageFixture();
        // A failure here makes Qt Test skip the test slots, so none of them runs without a relay
        // port.
        QVERIFY2(fixture_->Started(), qPrintable(fixture_->Error()));
    }

    void signInListsHome() {
        ScriptedPrompts prompts;
        auto session = Session();
        SessionRecorder window(*session);
        QVERIFY(session->Login("demo", "demo-pass"));
        QCOMPARE(session->ConnectionStateValue(), int(StorageSession::SignedIn));
        QCOMPARE(session->HomeFolder(), QString("/home/demo"));
        QVERIFY(!session->BuddyAccount());
        QCOMPARE(session->ShownPage(), SessionPage::Files);
        QVERIFY(window.mailIndicator); // the demo's Inbox holds a mail
        QCOMPARE(SessionInternals::Ftp(*session).Settings().timeoutSeconds, 60);
        const FolderListing &listing = session->Listing();
        QVERIFY(listing.FindEntry("Inbox"));
        QVERIFY(!listing.FindEntry("..")); // no parent entry in the home folder
        QVERIFY(listing.FindEntry("Holiday")->shared);
        QVERIFY(listing.FindEntry("Team")->companyFolder);
        // This entry's name on the server is a coded one; the check of HomeRelativePath below
        // shows that the user sees another text in its place.
        QVERIFY(listing.FindEntry("_XyAQ23__9ui")->shared);
        // The model the windows show has one row for each entry of the listing, no more and no
        // fewer.
        QCOMPARE(session->Model().rowCount(), listing.Entries().size());
        QVERIFY(session->WriteAllowed());
        QVERIFY(!session->StreamOnly());
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(session->RemotePathOf("a.txt"), QString("/home/demo/a.txt"));
        // The coded first folder is replaced by the text for shared folders and the rest of the
        // path is kept, so "_XyAQ23__9ui/x.txt" ends in "/x.txt" as before.
        QCOMPARE(session->HomeRelativePath("/home/demo/_XyAQ23__9ui/x.txt"),
                 GetText("sharedfolder") + "/x.txt");

        // The path label names the home folder; below home a parent entry comes first in the
        // sort, and the path label names the folder relative to the home folder.
        QCOMPARE(window.pathLabel, QString("demo"));
        // Entering a folder and listing it are two calls. The checks below read the listing and
        // the label after the second one.
        QVERIFY(session->ProtectedCD("/home/demo/Holiday"));
        session->RefreshListing();
        QVERIFY(session->Listing().FindEntry(".."));
        QCOMPARE(window.pathLabel, QString("Holiday"));
        // GETSHARED answered "200 " with nothing: no shared folders here.
        QCOMPARE(session->Listing().SharedNames(), QStringList{""});
        // The shared names now hold one empty string, and this must not match an entry and mark it
        // as shared.
        for (const TFileFoundData &entry : session->Listing().Entries())
            QVERIFY(!entry.shared);
    }

    // What the session is doing, as the windows read it: a sign-in connects, waits and lists;
    // the keep-alive is background work; a sign-out leaves nothing running.
    void statesOfASession() {
        ScriptedPrompts prompts;
        auto session = Session();
        const SessionActivity &activity = session->Activity();
        // The spies are attached before the sign-in, because the changes they count happen inside
        // Login.
        QSignalSpy connection(&activity, &SessionActivity::connectionChanged);
        QSignalSpy busy(&activity, &SessionActivity::busyChanged);
        QSignalSpy listing(&activity, &SessionActivity::listingChanged);
        QSignalSpy background(&activity, &SessionActivity::backgroundChanged);
        QSignalSpy running(&activity, &SessionActivity::runningChanged);
        QCOMPARE(activity.ConnectionState(), SessionActivity::Connection::NotConnected);
        QVERIFY(session->Login("demo", "demo-pass"));
        using Connection = SessionActivity::Connection;
        // Exactly two changes are expected: one to Connecting and one to SignedIn, with no state
        // repeated or passed through in between.
        QCOMPARE(connection.size(), 2);
        QCOMPARE(connection.at(0).at(0).value<Connection>(), Connection::Connecting);
        QCOMPARE(connection.at(1).at(0).value<Connection>(), Connection::SignedIn);
        // Busy may go on and off several times during a sign-in, so the count has only a lower
        // bound. What matters is that the first change is to on and that it is off at the end.
        QVERIFY(busy.size() >= 2);
        QCOMPARE(busy.first().at(0).toBool(), true);
        QVERIFY(!activity.Busy());
        QVERIFY(listing.size() >= 2);
        QCOMPARE(listing.first().at(0).toBool(), true);
        QVERIFY(!activity.Listing());
        QVERIFY(running.isEmpty()); // a sign-in counts nothing on the bar
        QVERIFY(background.isEmpty());

        session->KeepAliveTick();
        // One tick turns the background state on and off again, which makes two signals. More
        // would mean nested or repeated work.
        QCOMPARE(background.size(), 2);
        QCOMPARE(background.at(0).at(0).toBool(), true);
        QVERIFY(!activity.Background());

        // Logout asks before it disconnects and is answered inside the call, so the answer is
        // queued first.
        prompts.Answer(MessageResult::Yes);
        session->Logout();
        QCOMPARE(activity.ConnectionState(), Connection::NotConnected);
        QVERIFY(!activity.Busy());
        QCOMPARE(activity.Running().kind, SessionActivity::Kind::None);
    }

    // What is queued as a listing ends (a window's queued step, an edit monitor's) runs once
    // the listing's end has been announced, not while the session is still inside it.
    void listingEndsBeforeQueuedWorkRuns() {
        ScriptedPrompts prompts;
        auto session = Session();
        QVERIFY(session->Login("demo", "demo-pass"));
        bool ended = false;
        // Three outcomes have to be told apart: the queued step has not run yet (no value), it ran
        // too early (false), or it ran after the announced end (true).
        std::optional<bool> endedWhenQueuedRan;
        // Connected after the sign-in, whose own listing would otherwise set the flag before the
        // refresh under test.
        connect(session.get(), &StorageSession::listingFinished, this, [&] { ended = true; });
        connect(&session->Activity(), &SessionActivity::listingChanged, this, [&](bool on) {
            // The signal also comes when a listing starts, with on being true. Only the change to
            // off queues the probe, which copies the flag at the moment the event loop delivers
            // it.
            if (!on)
                QMetaObject::invokeMethod(
                    this, [&] { endedWhenQueuedRan = ended; }, Qt::QueuedConnection);
        });
        session->RefreshListing();
        // RefreshListing may return before the queued step has run. This macro keeps the event
        // loop going until it has, or fails after its time limit.
        QTRY_VERIFY(endedWhenQueuedRan.has_value());
        QVERIFY2(*endedWhenQueuedRan, "queued work ran before the listing's end was announced");
    }

    // A tick of the status timer is a timer's slot: what was queued before it runs after it, not
    // inside it while the tick counts as background work.
    void statusTickRunsNothingQueued() {
        ScriptedPrompts prompts;
        auto session = Session();
        QVERIFY(session->Login("demo", "demo-pass"));
        session->StatusTimerTick(); // the first tick refreshes the quota text; the next only counts
        std::optional<bool> backgroundWhenQueuedRan;
        // Queued before the tick, so it is already waiting when the tick starts. If the tick ran
        // the event loop, the probe would be delivered inside it and would read Background() as
        // true.
        QMetaObject::invokeMethod(
            this, [&] { backgroundWhenQueuedRan = session->Activity().Background(); }, Qt::QueuedConnection);
        session->StatusTimerTick();
        QTRY_VERIFY(backgroundWhenQueuedRan.has_value());
        QVERIFY2(!*backgroundWhenQueuedRan, "queued work ran inside the status tick");
    }

    // An account without a limit has no number for its free space, and this must not be taken for
    // a full account: both checks answer as they do in quotaText for an account with room left.
    void unlimitedQuota() {
        ScriptedPrompts prompts;
        auto session = Session();
        SessionRecorder window(*session);
        QVERIFY(session->Login("frank", "frank-pass"));
        QCOMPARE(window.statusTexts.last(), FormatText(GetText("unlimitedquotastring"), {"frank"}));
        QCOMPARE(session->ReadFreeSpace(), int(StorageSession::kNoNumber));
        QVERIFY(!session->QuotaCheck());
        QVERIFY(session->FreeSpaceCheck());
        QVERIFY(prompts.messages.isEmpty());
    }

    void buddySignIn() {
        ScriptedPrompts prompts;
        auto session = Session();
        // The capture starts before the sign-in, since the command that must be absent would be
        // sent during it.
        LogCapture log;
        // The same user name with another password: the password alone decides that this becomes a
        // buddy session.
        QVERIFY(session->Login("demo", "holiday-pass"));
        QVERIFY(session->BuddyAccount());
        QCOMPARE(log.CountContaining("SITE CHKMAIL"), 0); // not asked for buddy sessions
    }

    // wrongFirst is the number of refused sign-ins made before the one that is checked. Reach
    // travels as an int and is cast back in the test. message is a text key, not the text itself,
    // and passwordCleared tells whether the window is asked to empty its password field, which
    // happens for refusals but not when the connection fails.
    void signInFailures_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("wrongFirst");
        QTest::addColumn<int>("reach");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("passwordCleared");
        QTest::newRow("wrong password") << "demo"
                                        << "nope" << 0 << int(Reach::Service) << "connectfail" << true;
        QTest::newRow("531 after repeated failures")
            << "erin"
            << "nope" << 3 << int(Reach::Service) << "repeatedlybad" << true;
        QTest::newRow("532 locked account")
            << "dave"
            << "dave-pass" << 0 << int(Reach::Service) << "alreadybad" << true;
        // Nothing listens on the relay's port: the relay is missing, not the service.
        QTest::newRow("relay not reachable")
            << "demo"
            << "demo-pass" << 0 << int(Reach::NoRelay) << "relayunreachable" << false;
        QTest::newRow("server not reachable")
            << "demo"
            << "demo-pass" << 0 << int(Reach::NoServer) << "serviceunreachable" << false;
    }
    void signInFailures() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, wrongFirst);
        QFETCH(int, reach);
        QFETCH(QString, message);
        QFETCH(bool, passwordCleared);
        ScriptedPrompts prompts;
        // Declared before the session, so it is destroyed after it: the relay stays up for as long
        // as the session may use it.
        std::unique_ptr<testsupport::RunningRelay> deadEndRelay;
        int port = fixture_->RelayPort();
        if (Reach(reach) == Reach::NoRelay) {
            // A port found free a moment ago has no listener, so the connection to the relay
            // itself fails.
            port = testsupport::FreeLoopbackPort();
        } else if (Reach(reach) == Reach::NoServer) {
            // This relay runs and accepts the session, but the server address it is given is a
            // free port. The failure therefore lies behind the relay, and the message has to
            // differ from that for a missing relay.
            deadEndRelay = std::make_unique<testsupport::RunningRelay>(
                "127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort()));
            QVERIFY2(deadEndRelay->ok(), deadEndRelay->error.c_str());
            port = deadEndRelay->port();
        }
        auto session = std::make_unique<StorageSession>(port);
        SessionRecorder window(*session);
        // For erin this sends "wrong-0", "wrong-1" and "wrong-2", so the sign-in checked below is
        // the fourth refusal in a row.
        for (int i = 0; i < wrongFirst; ++i)
            QVERIFY(!session->Login(user, "wrong-" + QString::number(i)));
        // Forgets what the earlier refusals showed, so the checks below see the last sign-in
        // alone.
        prompts.messages.clear();
        window.passwordFieldCleared = 0;
        QVERIFY(!session->Login(user, password));
        QCOMPARE(prompts.Keys(), QStringList{message});
        QCOMPARE(prompts.messages[0].kind, MessageKind::Error);
        // Only whether the field was cleared is compared, not how often.
        QCOMPARE(window.passwordFieldCleared > 0, passwordCleared);
        QCOMPARE(session->ConnectionStateValue(), int(StorageSession::NotConnected));
        QCOMPARE(session->ShownPage(), SessionPage::None);
    }

    // The first session stays signed in while the second tries the same account, and the server
    // refuses it with 533. The password was right, so it is not cleared and the user can try again
    // without typing it.
    void tooManySessionsKeepsPassword() {
        ScriptedPrompts prompts;
        auto one = Session();
        QVERIFY(one->Login("carol", "carol-pass"));
        auto two = Session();
        SessionRecorder second(*two);
        LogCapture log;
        QVERIFY(!two->Login("carol", "carol-pass"));
        QCOMPARE(prompts.Keys(), QStringList{"toomanyconnections"});
        QCOMPARE(second.passwordFieldCleared, 0);
        QVERIFY(log.Contains("533"));
    }

    void protectedCdSendsOnlyWhatIsNeeded() {
        ScriptedPrompts prompts;
        auto session = Session();
        QVERIFY(session->Login("demo", "demo-pass"));
        // Attached after the sign-in, whose own commands would otherwise spoil the check that
        // nothing is sent.
        QSignalSpy commands(&SessionInternals::Ftp(*session), &TFtpClient::command);
        LogCapture log;
        // The folder just listed is the component's remote folder: nothing is sent.
        QVERIFY(!session->ProtectedCD("/home/demo"));
        QVERIFY(commands.isEmpty());
        QVERIFY(log.Contains("No CWD needed."));
        // A folder whose SIZE fails (or gives 0) is not entered.
        QVERIFY(!session->ProtectedCD("/home/demo/missing"));
        QVERIFY(!session->ProtectedCD("/home"));
        // Other commands, such as the SIZE that tests the folder, may have been sent. Only a CWD
        // would mean that the session tried to enter it.
        for (const QString &line : Commands(commands))
            QVERIFY2(!line.startsWith("CWD"), qPrintable(line));
        // After the refusals the session still stands in the folder it was in before.
        QCOMPARE(session->GetCurrentFolder(), QString("/home/demo"));
        commands.clear();
        QVERIFY(session->ProtectedCD("/home/demo//Team"));
        // The doubled slash is reduced to one before the path is sent.
        QCOMPARE(Commands(commands).filter("CWD"), QStringList{"CWD /home/demo/Team"});
        session->SetCancel(true);
        // The home folder could be entered from here, so the false comes from the cancel flag. The
        // flag stays set until it is taken back below.
        QVERIFY(!session->ProtectedCD("/home/demo"));
        session->SetCancel(false);
    }

    void quotaText() {
        ScriptedPrompts prompts;
        auto session = Session();
        QVERIFY(session->Login("alice", "alice-pass"));
        QCOMPARE(session->ReadFreeSpace(), 2048);
        QCOMPARE(session->Quota(), 10240);
        // 10240 - 2048 = 8192 is in use. Divided by 1024, the used, total and free amounts become
        // 8.0, 10 and 2.0, the order in which the text takes them.
        QCOMPARE(session->GetQuotaString(-1), FormatText(GetText("quotastring"), {"alice", 8.0, 10, 2.0}));
        QVERIFY(!session->QuotaCheck());
        QVERIFY(session->FreeSpaceCheck());
        QVERIFY(prompts.messages.isEmpty());
    }

    void companyFoldersAndStreamOnly() {
        ScriptedPrompts prompts;
        auto session = Session();
        LogCapture log;
        QVERIFY(session->Login("alice", "alice-pass"));
        // Company folders are asked for by number, one request each. The three names found here
        // take four requests, and a folder without any, further down, takes one.
        for (int n = 1; n <= 4; ++n)
            QCOMPARE(log.CountContaining(QString("SITE ENCF %1").arg(n)), 1);
        QCOMPARE(log.CountContaining("SITE ENCF 5"), 0);
        QCOMPARE(session->Listing().CompanyNames().size(), 3);
        QVERIFY(session->Listing().FindEntry("A2")->companyFolder);

        QVERIFY(session->ProtectedCD("/home/alice/Music"));
        // Drops the lines of the sign-in and of the folder change, so the counts that follow begin
        // at zero.
        log.Clear();
        session->UpdatePermissions();
        QCOMPARE(log.CountContaining("SITE GETPERMS"), 2);
        // The two answers are separate properties of the folder: this one refuses writing and also
        // allows streaming only, while Plain below does neither.
        QVERIFY(!session->WriteAllowed());
        QVERIFY(session->StreamOnly());
        QVERIFY(session->ProtectedCD("/home/alice/Plain"));
        session->RefreshListing();
        QCOMPARE(log.CountContaining("SITE ENCF 1"), 1); // no company folders: ENCF 1 only
        QCOMPARE(log.CountContaining("SITE ENCF 2"), 0);
        // Permissions belong to the folder the session is in. They are read again after the
        // change, or the values for Music would still stand.
        session->UpdatePermissions();
        QVERIFY(session->WriteAllowed());
        QVERIFY(!session->StreamOnly());
    }

    void mailCheck() {
        ScriptedPrompts prompts;
        auto session = Session();
        SessionRecorder window(*session);
        QVERIFY(session->Login("demo", "demo-pass"));
        QVERIFY(window.mailIndicator);
        QVERIFY(session->ProtectedCD("/home/demo/Inbox"));
        session->RefreshListing(); // listing the Inbox clears the new-mail flag
        QVERIFY(!window.mailIndicator);
        // A check made now finds no new mail either, so the indicator was not merely switched off
        // in the window.
        QVERIFY(!session->CheckNewMail());
    }

    void signOut() {
        ScriptedPrompts prompts;
        auto session = Session();
        QVERIFY(session->Login("demo", "demo-pass"));
        // A refused sign-out has to leave both the session state and the control connection as
        // they were.
        prompts.Answer(MessageResult::No);
        session->Logout();
        QVERIFY(session->IsSignedIn());
        QVERIFY(SessionInternals::Ftp(*session).Connected());
        prompts.Answer(MessageResult::Yes);
        // Attached after the refused sign-out, so it records the commands of the second one alone.
        QSignalSpy commands(&SessionInternals::Ftp(*session), &TFtpClient::command);
        session->Logout();
        QVERIFY(!session->IsSignedIn());
        QVERIFY(!SessionInternals::Ftp(*session).Connected());
        QCOMPARE(Commands(commands).last(), QString("QUIT"));
        QCOMPARE(prompts.Keys(), QStringList({"disconnect", "disconnect"}));
        // The password must not stay in the client's settings once the session is over.
        QVERIFY(SessionInternals::Ftp(*session).Settings().password.isEmpty());
        QCOMPARE(session->Model().rowCount(), 0);
    }

    void signOutWithOpenFiles() {
        ScriptedPrompts prompts;
        auto session = Session();
        SessionRecorder window(*session);
        QVERIFY(session->Login("demo", "demo-pass"));
        // The first hook answers 1, which makes ConfirmDisconnect warn of open files before it
        // asks about the sign-out. The other four hooks are left empty.
        session->SetEditMonitorHooks({[] { return 1; }, {}, {}, {}, {}});
        // The warning closed without an answer: the state shows "not connected", nothing is sent.
        session->ConfirmDisconnect();
        QCOMPARE(prompts.Keys(), QStringList{"fileopenwarning"});
        QCOMPARE(session->ConnectionStateValue(), int(StorageSession::NotConnected));
        QVERIFY(SessionInternals::Ftp(*session).Connected());
        prompts.messages.clear();
        // Two answers for two questions, used in order: the first for the open files, the second
        // for the sign-out.
        prompts.Answer(MessageResult::Yes);
        prompts.Answer(MessageResult::Yes);
        session->ConfirmDisconnect();
        QCOMPARE(prompts.Keys(), QStringList({"fileopenwarning", "disconnect"}));
        QVERIFY(!SessionInternals::Ftp(*session).Connected());
        QCOMPARE(session->ConnectionStateValue(), int(StorageSession::NotConnected));
    }

    // In the first two rows nobody answers at all, which is when a proxy is looked for. In the
    // last row the server answers and refuses, so the proxy entry must stay unused.
    void proxyFallback_data() {
        QTest::addColumn<bool>("serverAnswers");
        QTest::addColumn<QString>("proxyEntry"); // the "ftp=" entry; PORT is replaced
        QTest::addColumn<int>("expectedPort");   // 0: the free port the test picked
        QTest::newRow("nobody answered") << false << "127.0.0.1:PORT" << 0;
        // The entry names no port, so the standard FTP port is expected.
        QTest::newRow("nobody answered, proxy without port") << false << "127.0.0.1" << 21;
        QTest::newRow("wrong password") << true << "127.0.0.1:PORT" << 0;
    }
    void proxyFallback() {
        QFETCH(bool, serverAnswers);
        QFETCH(QString, proxyEntry);
        QFETCH(int, expectedPort);
        testsupport::TempDir config;
        const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
        // Points the lookup of the system proxy at the temporary folder. It has to be set before
        // the sign-in whose failure starts that lookup.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.path().string()));
        const int proxyPort = testsupport::FreeLoopbackPort();
        // Has an effect only where the entry contains PORT. The result is also the exact text that
        // ProxyText() must return later.
        proxyEntry.replace("PORT", QString::number(proxyPort));
        std::filesystem::create_directories(config.path() / "Quorix");
        // The server list also names an http proxy, placed before the ftp one. The session has to
        // pick the ftp part and pass over the other.
        testsupport::WriteFile(config.path() / "Quorix" / "internet.ini",
                               "[Internet Settings]\nProxyEnable=1\nProxyServer=\"http=127.0.0.1:3128;ftp=" +
                                   proxyEntry.toStdString() + "\"\n");
        ScriptedPrompts prompts;
        // Nobody listens on a free port: no server answers at all.
        StorageSession session(serverAnswers ? fixture_->RelayPort() : testsupport::FreeLoopbackPort());
        QVERIFY(!session.Login("demo", "wrong"));
        if (serverAnswers) {
            // A refusal is no network problem: the user hears of it, and no proxy is tried.
            QCOMPARE(prompts.Keys(), QStringList{"connectfail"});
            QCOMPARE(session.ProxyText(), QString());
        } else {
            // The failed sign-in finds the system proxy: no message, the proxy is kept, and
            // the next sign-in goes through it.
            QVERIFY(prompts.messages.isEmpty());
            QCOMPARE(session.ProxyText(), proxyEntry);
            // This fails as well, since nobody listens on the proxy's port either. The settings it
            // leaves behind show which way it tried to go.
            QVERIFY(!session.Login("demo", "demo-pass"));
            QCOMPARE(SessionInternals::Ftp(session).Settings().connectionType, FtpConnectionType::FtpProxy);
            QCOMPARE(SessionInternals::Ftp(session).Settings().proxyPort,
                     expectedPort ? expectedPort : proxyPort);
        }
        qputenv("XDG_CONFIG_HOME", previous);
    }

    void secretFreeLog() {
        ScriptedPrompts prompts;
        auto session = Session();
        // Starts before the sign-in, because the password sent there must be masked too.
        LogCapture log;
        QVERIFY(session->Login("demo", "demo-pass"));
        session->SendSiteCommand("SETFOLDERPASS", "folder-secret /home/demo/Team");
        // The code is checked so that there is a real answer to mask: the 200 line has to show up
        // in the log with its text hidden.
        QCOMPARE(session->SendSiteCommand("GETFOLDERPASS", "Holiday").code, 200);
        session->SendSiteCommand("SHAREPASS", "demo share-secret");
        // The doubled backslashes put \= and \& into the command, so the password stands in the
        // middle of an escaped text and not as an argument of its own. Masking has to find it
        // there as well.
        session->SendRawCommand(
            "MAILALINK x@127.0.0.1 username\\=demo\\&password\\=demo-pass\\&filename\\=a.txt\\&"
            "recepient\\=x@127.0.0.1");
        // This name serves twice: MakeDir creates a folder of that name, and Rename then takes it
        // as the old name. Without the folder the rename would have nothing to work on.
        SessionInternals::Ftp(*session).Settings().remoteFileName = "rename-me";
        QVERIFY(SessionInternals::Ftp(*session).MakeDir());
        QVERIFY(SessionInternals::Ftp(*session).Rename("renamed")); // renames are logged by the command event
        const QString all = log.Lines().join('\n');
        QVERIFY(all.contains("SITE SETFOLDERPASS **** /home/demo/Team"));
        QVERIFY(all.contains("ftp.LastResponse = 200 ****"));
        QVERIFY(all.contains("RNFR rename-me"));
        // holiday-pass is not sent by this test, so it could get into the log only by way of a
        // server's answer.
        for (const char *secret : {"demo-pass", "folder-secret", "share-secret", "holiday-pass"})
            QVERIFY2(!all.contains(secret), secret);
    }

    void timersRefreshTheQuotaText() {
        ScriptedPrompts prompts;
        auto session = Session();
        SessionRecorder window(*session);
        QVERIFY(session->Login("alice", "alice-pass"));
        // Both timers run after a sign-in. The tests call the tick methods directly and so need
        // not wait for the 5000 ms.
        QVERIFY(SessionInternals::AliveTimer(*session).isActive());
        QCOMPARE(SessionInternals::AliveTimer(*session).interval(), 5000);
        QVERIFY(SessionInternals::StatusTimer(*session).isActive());
        QCOMPARE(SessionInternals::StatusTimer(*session).interval(), 5000);
        const QString quota = FormatText(GetText("quotastring"), {"alice", 8.0, 10, 2.0});
        QSignalSpy commands(&SessionInternals::Ftp(*session), &TFtpClient::command);
        window.statusTexts.clear();
        session->KeepAliveTick(); // file page shown: quota text, and an idle PWD
        QCOMPARE(window.statusTexts.last(), quota);
        QVERIFY(Commands(commands).contains("PWD"));
        window.statusTexts.clear();
        // With a tick each 5000 ms, twelve ticks make 60 seconds, so this timer renews the text
        // about once a minute.
        session->StatusTimerTick(); // its own counter starts at a multiple of 12
        QCOMPARE(window.statusTexts, QStringList{quota});
        session->StatusTimerTick();
        // Still one text: the second tick only moves the counter on.
        QCOMPARE(window.statusTexts.size(), 1);
        // Nothing of this runs while an operation is busy.
        session->SetBusy(true);
        // Emptied because the ticks above may have sent commands. The list must stay empty while
        // the session is busy.
        commands.clear();
        session->KeepAliveTick();
        QVERIFY(commands.isEmpty());
        session->SetBusy(false);
    }

    void keepAliveFindsKilledRelay() {
        ScriptedPrompts prompts;
        auto session = Session();
        SessionRecorder window(*session);
        QVERIFY(session->Login("demo", "demo-pass"));
        session->KeepAliveTick(); // a healthy tick: a PWD, nothing shown
        QVERIFY(prompts.messages.isEmpty());
        fixture_->StopRelay();
        // The client learns of the closed connection only when its socket events are handled, so
        // the condition runs the event loop each time it is tested. It gives up after ten seconds.
        QVERIFY(testsupport::WaitUntil(
            [&] {
                QCoreApplication::processEvents();
                return !SessionInternals::Ftp(*session).Connected();
            },
            std::chrono::seconds(10)));
        // Unlike silentReconnect, this ends the session: the tick finds the connection gone, tells
        // the user once and asks the window once to exit.
        session->KeepAliveTick();
        QCOMPARE(prompts.Keys(), QStringList{"lostconn"});
        QCOMPARE(window.exitRequests, 1);
        QCOMPARE(session->ConnectionStateValue(), int(StorageSession::NotConnected));
        // The fixture is shared, so the relay has to be back before the next slot signs in.
        QVERIFY(fixture_->StartRelay());
    }

    void silentReconnect() {
        ScriptedPrompts prompts;
        auto session = Session();
        QVERIFY(session->Login("demo", "demo-pass"));
        // Leaves the home folder first, so that the return to it after the reconnect can be seen.
        QVERIFY(session->ProtectedCD("/home/demo/Team"));
        // The server goes away and comes back: the control connection is gone.
        fixture_->StopServer();
        // The reconnect can be tested only once the client has noticed the loss, and for that the
        // event loop has to run.
        QVERIFY(testsupport::WaitUntil(
            [&] {
                QCoreApplication::processEvents();
                return !SessionInternals::Ftp(*session).Connected();
            },
            std::chrono::seconds(15)));
        // The server must be up again before the next call on the session, since that call is the
        // one that reconnects.
        QVERIFY(fixture_->StartServer());
        LogCapture log;
        // Attached after the loss, so it counts the changes of the reconnect alone: to
        // Reconnecting and back to SignedIn.
        QSignalSpy connection(&session->Activity(), &SessionActivity::connectionChanged);
        // Merely asking for the current folder is enough to start the reconnect. The session signs
        // in again with what it has kept, and the user is asked nothing.
        QCOMPARE(session->GetCurrentFolder(), QString("/home/demo")); // back in the home folder
        QVERIFY(log.Contains("Reconnecting"));
        QCOMPARE(connection.size(), 2);
        QCOMPARE(connection.at(0).at(0).value<SessionActivity::Connection>(),
                 SessionActivity::Connection::Reconnecting);
        QCOMPARE(session->Activity().ConnectionState(), SessionActivity::Connection::SignedIn);
        QVERIFY(session->IsSignedIn());
        QVERIFY(prompts.messages.isEmpty());
    }
};

QTEST_GUILESS_MAIN(StorageSessionTest)
#include "test_storage_session.moc"
