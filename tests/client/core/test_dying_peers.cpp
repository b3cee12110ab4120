// The reference server, the relay or the proxy between the relay and the server killed
// outright (SIGKILL) in the middle of the user's operations, through the real programs
// (tinyproxy as the proxy): the operation ends at once with a message, no
// partial download takes the place of a file, a save that could not go up waits and goes
// up once the peer is back, and the session comes back without a word.
#include "core/files/edit_monitors.h"
#include "core/files/remote_file_opener.h"
#include "core/files/uploads.h"
#include "core/util/process_services.h"
#include "core/util/tables.h"
#include "real_proxies.h"
#include "session_internals.h"
#include "transfer_fixture.h"

#include <QElapsedTimer>
#include <QTest>
#include <csignal>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr qint64 kBigFileBytes = 48LL * 1024 * 1024;
constexpr int kManyEntries = 20'000;
// A killed peer closes its sockets at once: nothing waits for an idle time-out.
constexpr qint64 kEndLimitMs = 20'000;
constexpr int kEditLimitMs = 60'000;

} // namespace

class DyingPeersTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StorageFixture> fixture_;
    // A second relay, told by its environment to reach the server through the proxy.
    std::unique_ptr<testsupport::Tinyproxy> proxy_;
    std::unique_ptr<testsupport::RunningRelay> proxiedRelay_;
    int caseNumber_ = 0;
    QString killed_; // the peer a case killed and has not started again

    QString ServerPath(const QString &relative) const { return fixture_->Root() + "/frank/" + relative; }

    int RelayPortFor(const QString &peer) const {
        return peer == "proxy" ? proxiedRelay_->port() : fixture_->RelayPort();
    }
    void Kill(const QString &peer) {
        killed_ = peer;
        ::kill(peer == "server"  ? fixture_->ServerPid()
               : peer == "relay" ? fixture_->RelayPid()
                                 : proxy_->pid(),
               SIGKILL);
    }
    bool Revive(const QString &peer) {
        killed_.clear();
        return peer == "server"  ? fixture_->StartServer()
               : peer == "relay" ? fixture_->StartRelay()
                                 : proxy_->Start();
    }

    // The keep-alive's next PWD signs in again without a word, in the home folder, and the
    // home folder lists.
    static void ExpectSilentReconnect(TransferSession &t, const QStringList &shownBefore) {
        QCOMPARE(t.session.GetCurrentFolder(), QStringLiteral("/home/frank"));
        QVERIFY(t.session.IsSignedIn());
        t.session.RefreshListing();
        QStringList names;
        for (const TFileFoundData &entry : t.session.Listing().Entries())
            names << entry.Name();
        QVERIFY2(names.contains("Big") && names.contains("Many"), qPrintable(names.join(", ")));
        QCOMPARE(t.prompts.Keys(), shownBefore);
    }

private slots:
    void initTestCase() {
        fixture_ = StartStorageFixture();
        QVERIFY2(fixture_->Started(), qPrintable(fixture_->Error()));
        proxy_ = std::make_unique<testsupport::Tinyproxy>();
        QVERIFY2(proxy_->ok(), proxy_->error().c_str());
        proxiedRelay_ = std::make_unique<testsupport::RunningRelay>(
            "127.0.0.1:" + std::to_string(fixture_->ServerPort()), std::vector<std::string>{},
            std::map<std::string, std::string>{
                {"https_proxy", "http://127.0.0.1:" + std::to_string(proxy_->port())}});
        QVERIFY2(proxiedRelay_->ok(), proxiedRelay_->error.c_str());
        WriteAll(ServerPath("Big/big.bin"), QByteArray(kBigFileBytes, 'b'));
        fs::create_directories(ServerPath("Many").toStdString());
        for (int i = 0; i < kManyEntries; ++i)
            testsupport::WriteFile(ServerPath(QStringLiteral("Many/entry%1.txt").arg(i)).toStdString(), "x");
    }

    // A case that failed half-way leaves no peer dead for the next one.
    void cleanup() {
        if (!killed_.isEmpty())
            Revive(killed_);
    }

    void operationCutShort_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QStringList>("shown");
        for (const QString peer : {"server", "relay", "proxy"}) {
            QTest::addRow("download, %s killed", qPrintable(peer))
                << "download" << peer << QStringList{"transferfailed.download.one"};
            QTest::addRow("upload, %s killed", qPrintable(peer))
                << "upload" << peer << QStringList{"transferfailed.upload.one"};
            QTest::addRow("listing, %s killed", qPrintable(peer)) << "listing" << peer << QStringList{};
        }
    }

    void operationCutShort() {
        QFETCH(QString, operation);
        QFETCH(QString, peer);
        QFETCH(QStringList, shown);
        TransferSession t(RelayPortFor(peer));
        QVERIFY(t.signedIn);
        QVERIFY(t.Enter(operation == "listing" ? "Many" : "Big"));
        if (peer == "proxy") // the session goes through the proxy
            QVERIFY(QString::fromStdString(proxy_->Log())
                        .contains(QStringLiteral("CONNECT 127.0.0.1:%1").arg(fixture_->ServerPort())));

        // The peer dies once the bytes flow (a transfer) or the listing is asked for.
        bool killed = false;
        const auto killOnce = [&] {
            if (!killed) {
                killed = true;
                Kill(peer);
            }
        };
        QObject::connect(&t.session, &StorageSession::transferProgress, &t.session, killOnce);
        QObject::connect(&SessionInternals::Ftp(t.session), &TFtpClient::command, &t.session,
                         [&](const QString &line) {
                             if (operation == "listing" && line.startsWith("LIST"))
                                 killOnce();
                         });

        const QString upload = t.local.path() + "/up.bin";
        WriteAll(upload, QByteArray(kBigFileBytes, 'u'));
        // Each upload case starts on a folder without the file: what an earlier case's cut
        // left on the server must not turn this upload into a replace question.
        QFile::remove(ServerPath("Big/up.bin"));
        QElapsedTimer clock;
        clock.start();
        if (operation == "download") {
            QStringList names{"big.bin"};
            t.downloads.DownloadItems(names, t.local.path() + "/target");
            QVERIFY(!QFileInfo::exists(t.local.path() + "/target/big.bin")); // no partial file
        } else if (operation == "upload") {
            FileUploads uploads(t.session);
            uploads.SetCacheFolder(t.cache.path());
            uploads.UploadList({upload});
        } else {
            t.session.RefreshListing();
        }
        QVERIFY(killed);
        QVERIFY2(clock.elapsed() < kEndLimitMs, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(t.prompts.Keys(), shown);
        QVERIFY(!t.session.Busy());

        QVERIFY(Revive(peer));
        ExpectSilentReconnect(t, shown);
    }

    // The save goes up as the peer dies: it waits, its copy kept, and goes up after the
    // peer is back; the server never holds part of it.
    void saveBackCutShort_data() {
        QTest::addColumn<QString>("peer");
        QTest::newRow("server killed") << "server";
        QTest::newRow("relay killed") << "relay";
        QTest::newRow("proxy killed") << "proxy";
    }
    void saveBackCutShort() {
        QFETCH(QString, peer);
        const QString folder = QStringLiteral("Edit%1").arg(++caseNumber_);
        const QByteArray original = "original";
        const QByteArray saved(4 * 1024 * 1024, 's');
        WriteAll(ServerPath(folder + "/draft.txt"), original);
        QTemporaryDir scripts;
        const QString editor = scripts.path() + "/editor.sh";
        // The editor saves once and stays open: the save is asked about and goes up at once.
        WriteAll(editor, "#!/bin/sh\nsleep 2; head -c " + QByteArray::number(saved.size()) +
                             " /dev/zero | tr '\\0' s > \"$1\"; sleep 8\n");

        TransferSession t(RelayPortFor(peer));
        QVERIFY(t.signedIn);
        EditMonitors monitors(t.session);
        RemoteFileOpener opener(t.session, t.downloads, [editor](const QString &path) {
            QString error;
            return LaunchedProgram::Start({QStringLiteral("/bin/sh"), editor, path}, &error);
        });
        opener.SetEditHandoff(&monitors);
        QVERIFY(t.Enter(folder));
        bool killed = false;
        QObject::connect(&SessionInternals::Ftp(t.session), &TFtpClient::command, &t.session,
                         [&](const QString &line) {
                             if (!killed && line.startsWith("STOR")) {
                                 killed = true;
                                 Kill(peer);
                             }
                         });
        t.prompts.Answer(MessageResult::Yes);
        opener.OpenRemoteFile("draft.txt", "draft.txt");
        const QString local = opener.LastLocalPath();

        QTRY_VERIFY_WITH_TIMEOUT(killed, kEditLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(monitors.PendingSaves().size(), 1, kEditLimitMs);
        const QByteArray onServer = ReadAll(ServerPath(folder + "/draft.txt"));
        QVERIFY2(onServer == original || onServer.isEmpty(), "a part of the save is on the server");
        QCOMPARE(ReadAll(local), saved);

        QVERIFY(Revive(peer));
        for (int tick = 0; tick < 40 && !monitors.PendingSaves().isEmpty(); ++tick) {
            t.session.KeepAliveTick();
            QTest::qWait(300);
        }
        QVERIFY(monitors.PendingSaves().isEmpty());
        QCOMPARE(ReadAll(ServerPath(folder + "/draft.txt")), saved);
        QVERIFY(t.session.IsSignedIn());
        QTRY_COMPARE_WITH_TIMEOUT(monitors.ActiveMonitorCount(), 0, kEditLimitMs);
        monitors.Shutdown();
    }
};

QTEST_GUILESS_MAIN(DyingPeersTest)
#include "test_dying_peers.moc"
