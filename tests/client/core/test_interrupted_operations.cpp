// Operations that something else cuts into, against a scripted server that holds a reply
// back: the program closing or the user signing out in the middle of a delete, and each
// of the user's operations asked for while a thumbnail fetch waits.
#include "core/files/downloads.h"
#include "core/files/file_changes.h"
#include "core/files/file_navigator.h"
#include "core/files/pending_operation.h"
#include "core/files/remote_file_opener.h"
#include "core/files/thumbnails.h"
#include "core/files/upload_drop.h"
#include "core/files/uploads.h"
#include "core/session/storage_session.h"
#include "core/util/process_services.h"
#include "core/util/tables.h"
#include "scripted_ftp_peer.h"
#include "scripted_prompts.h"
#include "session_internals.h"
#include "session_recorder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// The server answers DELE only after this long: the ending lands inside the request.
constexpr int kDeleteReplyDelayMs = 3000;
// The thumbnail request the user's operations arrive in.
constexpr int kThumbnailReplyDelayMs = 1000;

struct SignedIn {
    ScriptedFtpPeer peer;
    ScriptedPrompts prompts;
    std::unique_ptr<StorageSession> session;
    std::unique_ptr<SessionRecorder> recorder;

    int Count(const QString &verb) const {
        int count = 0;
        for (const QString &line : peer.Received())
            count += line.startsWith(verb, Qt::CaseInsensitive) ? 1 : 0;
        return count;
    }
};

std::unique_ptr<SignedIn> SignIn(const std::function<void(ScriptedFtpPeer &)> &script) {
    auto s = std::make_unique<SignedIn>();
    s->peer.On("PWD", "257 \"/home/u\" is current\r\n");
    script(s->peer);
    s->session = std::make_unique<StorageSession>(s->peer.Port());
    s->recorder = std::make_unique<SessionRecorder>(*s->session);
    if (!s->session->Login("u", "p"))
        return nullptr;
    return s;
}

} // namespace

class InterruptedOperationsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        SetProgramFolderOverride(qEnvironmentVariable("QUORIX_SOURCE_DIR") + "/");
        ReloadTables();
    }

    // The delete's clean-up used to clear the cancel flag and sign in again: with an empty
    // password after a sign-out (a failed sign-in on the account's lockout count), and after
    // the event loop had quit, in a wait whose event loops returned at once for a minute.
    void endingDuringADeleteNeverReconnects_data() {
        QTest::addColumn<bool>("programEnds"); // else the user signs out
        QTest::newRow("window closed") << true;
        QTest::newRow("signed out") << false;
    }
    void endingDuringADeleteNeverReconnects() {
        QFETCH(bool, programEnds);
        auto s = SignIn([](ScriptedFtpPeer &peer) {
            peer.On("DELE", [](const QByteArray &) {
                return ScriptedFtpPeer::Reply("250 Deleted\r\n", {}, false, kDeleteReplyDelayMs);
            });
        });
        QVERIFY(s);
        StorageSession &session = *s->session;
        session.Listing().AddFoundEntry(TFileFoundData("a.txt", false, 1), 0);
        s->prompts.Answer(MessageResult::Yes); // delete "a.txt"?
        FileChanges changes(session);

        QTimer::singleShot(0, &session, [&] { changes.DeleteEntries({"a.txt"}); });
        QTimer::singleShot(300, &session, [&] {
            QCOMPARE(s->Count("DELE"), 1);
            if (programEnds) {
                session.Shutdown();
                QCoreApplication::exit(0);
            } else {
                session.Disconnect();
            }
        });
        if (!programEnds)
            QTimer::singleShot(600, &session, [] { QCoreApplication::exit(0); });
        QElapsedTimer elapsed;
        elapsed.start();
        QCoreApplication::exec(); // returns once the delete has unwound
        // Far below the minute a reconnect's wait would spin.
        QVERIFY2(elapsed.elapsed() < kDeleteReplyDelayMs, qPrintable(QString::number(elapsed.elapsed())));

        QTest::qWait(200);
        QCOMPARE(s->peer.Connections(), 1);
        QCOMPARE(s->Count("USER"), 1);
        QCOMPARE(s->prompts.Keys(), QStringList{"confirmdeletefile"}); // no "could not be deleted"
        QVERIFY(session.Cancelled());
        QCOMPARE(session.ConnectionStateValue(), int(StorageSession::NotConnected));
    }

    // Every entry point asked for inside the wait of a thumbnail fetch: none sends a request
    // there (it would be refused and then taken for an answer), asks a question or clears
    // the fetch's operands; the fetch ends with its picture, and a folder the user entered
    // meanwhile is entered once the fetch is done.
    void operationsWaitForAThumbnailFetch_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("sentAfterwards"); // what the operation sent once the fetch ended
        for (const char *refused : {"open", "download", "upload", "new folder", "rename", "delete", "drop"})
            QTest::newRow(refused) << refused << QString();
        QTest::newRow("enter a folder") << "enter a folder"
                                        << "CWD f";
    }
    void operationsWaitForAThumbnailFetch() {
        QFETCH(QString, operation);
        QFETCH(QString, sentAfterwards);
        auto s = SignIn([](ScriptedFtpPeer &peer) {
            peer.On("LIST", [](const QByteArray &) {
                return ScriptedFtpPeer::Reply("226 Done\r\n", "-rw-r--r-- 1 o g 8 Jan 01 2020 pic.jpg\r\n"
                                                              "-rw-r--r-- 1 o g 8 Jan 01 2020 a.txt\r\n"
                                                              "drwxr-xr-x 1 o g 0 Jan 01 2020 f\r\n");
            });
            peer.On("SITE CREATETHUMB", [](const QByteArray &) {
                return ScriptedFtpPeer::Reply("200 .thumbs/pic_t.jpg\r\n", {}, false, kThumbnailReplyDelayMs);
            });
            peer.On("RETR",
                    [](const QByteArray &) { return ScriptedFtpPeer::Reply("226 Done\r\n", "jpegdata"); });
            peer.On("SIZE", "213 8\r\n");
            peer.On("SITE getsp", "200 2048 10240\r\n");
        });
        QVERIFY(s);
        StorageSession &session = *s->session;
        SessionInternals::AliveTimer(session).stop();
        SessionInternals::StatusTimer(session).stop();
        QVERIFY(session.Listing().FindEntry("a.txt"));
        QTemporaryDir sandbox;
        FileDownloads downloads(session);
        downloads.SetCacheFolder(sandbox.path());
        RemoteFileOpener opener(session, downloads, {});
        FileUploads uploads(session);
        DropUploads drops(session, uploads);
        FileChanges changes(session);
        FileNavigator navigator(session);
        ThumbnailFetcher thumbnails(session, downloads, session.Model());
        const QString local = sandbox.path() + "/up.txt";
        QFile file(local);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("u");
        file.close();
        s->prompts.AnswerText("typed name");
        s->prompts.Answer(MessageResult::Yes);

        qsizetype sentBefore = -1;
        QTimer::singleShot(kThumbnailReplyDelayMs / 4, &session, [&] {
            sentBefore = s->peer.Received().size();
            if (operation == "open") {
                opener.OpenRemoteFile("a.txt", "a.txt");
            } else if (operation == "download") {
                QStringList names{"a.txt"};
                downloads.DownloadItems(names, sandbox.path() + "/down");
            } else if (operation == "upload") {
                uploads.UploadList({local});
            } else if (operation == "new folder") {
                changes.MakeNewDirectory();
            } else if (operation == "rename") {
                changes.RenameSelected("a.txt");
            } else if (operation == "delete") {
                changes.DeleteEntries({"a.txt"});
            } else if (operation == "drop") {
                drops.Drop({local}, {});
            } else {
                const std::optional<TFileFoundData> folder = session.Listing().FindEntry("f");
                navigator.ActivateEntry(&*folder);
            }
        });
        thumbnails.FetchThumbnails({"pic.jpg"});
        const bool pictureArrived =
            !session.Model().index(0, 0).data(EntryListModel::ThumbnailPathRole).toString().isEmpty();
        QCoreApplication::processEvents(); // what waited for the fetch's end starts
        QTRY_VERIFY(!session.Busy() && !session.ListingInProgress());

        QVERIFY(sentBefore >= 0);
        QVERIFY(pictureArrived);
        QStringList sent; // by the operation, not by the fetch
        for (const QString &line : s->peer.Received().mid(sentBefore))
            if (!line.contains("pic_t.jpg") && !line.startsWith("PASV") && !line.startsWith("TYPE"))
                sent << line;
        if (sentAfterwards.isEmpty()) {
            QCOMPARE(sent, QStringList());
            QVERIFY(session.Listing().FindEntry("a.txt"));
        } else {
            QVERIFY2(sent.contains(sentAfterwards), qPrintable(sent.join(", ")));
        }
        QCOMPARE(s->prompts.Keys(), QStringList());
        QVERIFY(s->prompts.questions.isEmpty());
    }

    // An operation kept while background work ran starts on the first pass of the event
    // loop once that work has ended; one kept while the user's own operation takes the
    // session is dropped then.
    void keptOperationStartsWhenTheBackgroundWorkEnds_data() {
        QTest::addColumn<bool>("userOperationFirst");
        QTest::newRow("the session is free") << false;
        QTest::newRow("the user's operation took it") << true;
    }
    void keptOperationStartsWhenTheBackgroundWorkEnds() {
        QFETCH(bool, userOperationFirst);
        auto s = SignIn([](ScriptedFtpPeer &peer) { peer.On("SITE getsp", "200 2048 10240\r\n"); });
        QVERIFY(s);
        StorageSession &session = *s->session;
        SessionInternals::AliveTimer(session).stop();
        SessionInternals::StatusTimer(session).stop();
        PendingOperation pending(session);
        int runs = 0;
        {
            StorageSession::BackgroundWork background(session);
            QVERIFY(!pending.StartsNow([&] { ++runs; }));
            session.ReadFreeSpace(); // the background request ends: the work still runs
            QCoreApplication::processEvents();
            QCOMPARE(runs, 0);
        }
        if (userOperationFirst)
            session.SetBusy(true);
        QCoreApplication::processEvents();
        QCOMPARE(runs, userOperationFirst ? 0 : 1);
        session.SetBusy(false);
        QCoreApplication::processEvents();
        QCOMPARE(runs, userOperationFirst ? 0 : 1); // dropped, not run later
    }
};

QTEST_GUILESS_MAIN(InterruptedOperationsTest)
#include "test_interrupted_operations.moc"
