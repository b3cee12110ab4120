// The FTP component against a peer that misbehaves on cue: replies nobody asked for, over-long
// lines, downloads that fail or break off, and a listener that is not there yet.
#include "core/ftp/ftp_client.h"
#include "scripted_ftp_peer.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <utility>

namespace {

// The marker keeps a file that cannot be opened distinct from an empty one, and it shows up
// readably in a failed comparison.
QByteArray ReadAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class FtpRobustnessTest : public QObject {
    Q_OBJECT

    testsupport::TempDir dir_;

    QString Local(const QString &name) const {
        return QString::fromStdString(dir_.path().string()) + "/" + name;
    }

    // Returns null when the sign-in fails, so callers check the pointer before using it. Scripted
    // answers needed during sign-in must be set on the peer beforehand. The tests declare the peer
    // first, so the client is destroyed before it.
    static std::unique_ptr<TFtpClient> SignedIn(ScriptedFtpPeer &peer) {
        auto ftp = std::make_unique<TFtpClient>();
        ftp->Settings().port = QString::number(peer.Port());
        ftp->Settings().userName = "u";
        ftp->Settings().password = "p";
        ftp->Settings().timeoutSeconds = 5;
        if (!ftp->Connect())
            return nullptr;
        return ftp;
    }

private slots:
    void lateGreetingIsNoAnswerToUser() {
        // A second 220 after USER must not pass for a sign-in without PASS.
        ScriptedFtpPeer peer;
        // Both replies leave together. Taking the 220 for USER's answer would leave 331 to be read
        // as the answer to PASS, and the 530 would go unnoticed.
        peer.On("USER", "220 Late greeting\r\n331 Password please\r\n");
        peer.On("PASS", "530 Wrong password\r\n");
        TFtpClient ftp;
        ftp.Settings().port = QString::number(peer.Port());
        ftp.Settings().userName = "u";
        ftp.Settings().password = "wrong";
        QVERIFY(!ftp.Connect());
        QCOMPARE(ftp.StatusCode(), 530);
        // The list proves that PASS was really sent and that no command followed the refusal.
        QCOMPARE(peer.Received(), QStringList({"USER u", "PASS wrong"}));
    }

    // USER goes out before the greeting; whatever the greeting's form or timing, the reply
    // taken for USER is the one that answers it.
    void signInMatchesRepliesWhateverTheGreeting_data() {
        QTest::addColumn<QByteArray>("greeting");
        // This column scripts everything the peer sends on receiving USER, which may include a
        // greeting as well as the answer.
        QTest::addColumn<QByteArray>("userReply");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("received");
        const QStringList both{"USER u", "PASS p"};
        QTest::newRow("greeting at once")
            << QByteArray("220 Hello\r\n") << QByteArray("331 Password\r\n") << true << 230 << both;
        QTest::newRow("multi-line greeting") << QByteArray("220-Hello\r\n220-more\r\n220 Ready\r\n")
                                             << QByteArray("331 Password\r\n") << true << 230 << both;
        // 120 only announces a delay, so the client has to go on to the 220 before it counts the
        // greeting as received.
        QTest::newRow("120 before the greeting") << QByteArray("120 Ready soon\r\n220 Ready\r\n")
                                                 << QByteArray("331 Password\r\n") << true << 230 << both;
        // A relay that greets a client speaking first only once its first line came.
        QTest::newRow("greeting after USER")
            << QByteArray() << QByteArray("220 Hello\r\n331 Password\r\n") << true << 230 << both;
        // A 230 straight after USER completes the sign-in, so the expected command list has no
        // PASS in it.
        QTest::newRow("signed in by USER alone") << QByteArray("220 Hello\r\n") << QByteArray("230 In\r\n")
                                                 << true << 230 << QStringList{"USER u"};
        // Two refusals arrive, one as greeting and one for USER. The status must stay at 421, the
        // greeting's code, and not move on to 530.
        QTest::newRow("refusing greeting")
            << QByteArray("421 Too many users\r\n") << QByteArray("530 Not now\r\n") << false << 421
            << QStringList{"USER u"};
    }
    void signInMatchesRepliesWhateverTheGreeting() {
        QFETCH(QByteArray, greeting);
        QFETCH(QByteArray, userReply);
        QFETCH(bool, signedIn);
        QFETCH(int, code);
        QFETCH(QStringList, received);
        ScriptedFtpPeer peer;
        peer.SetGreeting(greeting);
        peer.On("USER", userReply);
        TFtpClient ftp;
        ftp.Settings().port = QString::number(peer.Port());
        ftp.Settings().userName = "u";
        ftp.Settings().password = "p";
        ftp.Settings().timeoutSeconds = 5;
        QCOMPARE(ftp.Connect(), signedIn);
        QCOMPARE(ftp.StatusCode(), code);
        // The peer reads its commands through events of its own, so a refused Connect can return
        // before USER has been recorded. The retrying comparison gives it time.
        QTRY_COMPARE(peer.Received(), received);
        // A reply left over from the sign-in would be taken for PWD's and show up here as a code
        // other than 257.
        if (signedIn) {
            QVERIFY(ftp.Pwd());
            QCOMPARE(ftp.StatusCode(), 257);
        }
    }

    void unsolicitedRepliesDoNotShiftLaterOnes_data() {
        QTest::addColumn<QByteArray>("unsolicited");
        QTest::newRow("a notice") << QByteArray("421 Maintenance in ten minutes\r\n");
        QTest::newRow("a late greeting") << QByteArray("220 Hello again\r\n");
        // Two stray replies would shift the answers by two places, which a client that skips just
        // one extra reply would not survive.
        QTest::newRow("two lines") << QByteArray("200 Stray\r\n220 Hello\r\n");
    }
    void unsolicitedRepliesDoNotShiftLaterOnes() {
        QFETCH(QByteArray, unsolicited);
        ScriptedFtpPeer peer;
        auto ftp = SignedIn(peer);
        QVERIFY(ftp);
        peer.Inject(unsolicited);
        QTest::qWait(100); // arrives before the next command
        // Three commands in a row, each with a recognisable result: 257, a size of 4096, then 200.
        // A stray reply taken for an answer would fail the first check, and one that lingers would
        // spoil a later one.
        QVERIFY(ftp->Pwd());
        QCOMPARE(ftp->StatusCode(), 257);
        ftp->Settings().remoteFileName = "a.bin";
        QVERIFY(ftp->Size());
        QCOMPARE(ftp->SizeResult(), 4096LL);
        QVERIFY(ftp->TypeImage());
        QCOMPARE(ftp->StatusCode(), 200);
    }

    void overlongControlLineEndsTheConnection() {
        ScriptedFtpPeer peer;
        // Without a line end the client cannot wait for the line to finish; it has to give up on
        // the length alone. The connection must then go, as the place where the next reply starts
        // is no longer known.
        peer.On("PWD", QByteArray(TFtpClient::kMaxLineLength + 10, 'x')); // and no line end
        auto ftp = SignedIn(peer);
        QVERIFY(ftp);
        QVERIFY(!ftp->Pwd());
        QVERIFY(!ftp->Connected());
        QVERIFY2(ftp->LastError().contains("64 KiB"), qPrintable(ftp->LastError()));
    }

    void overlongListingLineIsDropped_data() {
        QTest::addColumn<QByteArray>("listing");
        const QByteArray good = "-rw-r--r-- 1 u g 12 Jan  5 09:15 a.txt\r\n";
        // One byte over the limit, the shortest line that must be dropped.
        const QByteArray huge(TFtpClient::kMaxLineLength + 1, 'y');
        // The good line after the huge one shows that reading picks up again at the next line end.
        // In the other row no line end comes, so the rest left at the close must be dropped too.
        QTest::newRow("in the middle") << good + huge + "\r\n" + good;
        QTest::newRow("at the end, without line end") << good + good + huge;
    }
    void overlongListingLineIsDropped() {
        QFETCH(QByteArray, listing);
        ScriptedFtpPeer peer;
        peer.On("LIST",
                [listing](const QByteArray &) { return ScriptedFtpPeer::Reply("226 Done\r\n", listing); });
        auto ftp = SignedIn(peer);
        QVERIFY(ftp);
        QSignalSpy lines(ftp.get(), &TFtpClient::displayFile);
        ftp->Settings().displayFileMode = true;
        QVERIFY2(ftp->List(), qPrintable(ftp->LastError()));
        // An over-long line costs just itself: List still succeeds, both good lines arrive, and no
        // piece of the huge one is reported as a line.
        QCOMPARE(lines.size(), 2);
        for (const QList<QVariant> &line : lines)
            QCOMPARE(line.at(0).toString(), QString("-rw-r--r-- 1 u g 12 Jan  5 09:15 a.txt"));
    }

    // The word in each row selects the peer's script and the client's reaction below, and it also
    // names the row's folder.
    void failedDownloadLeavesTheLocalFileAlone_data() {
        QTest::addColumn<QString>("failure");
        QTest::newRow("refused") << "refused";
        QTest::newRow("broken off by the server") << "broken";
        QTest::newRow("aborted by the user") << "aborted";
        QTest::newRow("control connection lost") << "lost";
        QTest::newRow("cut by the client after the final reply") << "cut";
        QTest::newRow("shorter than its size") << "short";
    }
    void failedDownloadLeavesTheLocalFileAlone() {
        QFETCH(QString, failure);
        ScriptedFtpPeer peer;
        const QByteArray part(300 * 1024, 'n');
        // "aborted" and "lost" have no branch of their own and end in the last one, where the peer
        // sends the whole content but no final reply. What ends those transfers is the progress
        // handler further down.
        if (failure == "refused")
            peer.On("RETR", "550 No such file\r\n");
        else if (failure == "broken")
            peer.On("RETR", [part](const QByteArray &) {
                return ScriptedFtpPeer::Reply("426 Broken off\r\n", part);
            });
        else if (failure == "cut")
            // The final reply arrives while the data is still on its way, as through a relay.
            peer.On("RETR", [part](const QByteArray &) {
                return ScriptedFtpPeer::Reply("226 Done\r\n", part, true);
            });
        else if (failure == "short")
            peer.On("RETR",
                    [part](const QByteArray &) { return ScriptedFtpPeer::Reply("226 Done\r\n", part); });
        else
            peer.On("RETR", [part](const QByteArray &) { return ScriptedFtpPeer::Reply({}, part, true); });
        auto ftp = SignedIn(peer);
        QVERIFY(ftp);
        const QString folder = Local("download-" + failure);
        // Each row gets a folder of its own, so the directory listing at the end shows what this
        // one download left behind.
        QVERIFY(QDir().mkpath(folder));
        const QString target = folder + "/doc.txt";
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the copy that was here before");
        old.close();
        if (failure == "cut")
            // Esc: the first report of progress closes the data link.
            connect(ftp.get(), &TFtpClient::progress, ftp.get(), [&] { ftp->CloseDataConnection(); });
        // The server sends 307200 bytes and reports success with 226, while the client was told to
        // expect 307201. A good final reply alone must not be enough to replace the file.
        if (failure == "short")
            ftp->Settings().expectedSize = part.size() + 1;
        if (failure == "aborted" || failure == "lost") {
            // The handler refers to the peer, the content and the failure word. These are declared
            // before the client, so they are still there for as long as it can emit the signal.
            connect(ftp.get(), &TFtpClient::progress, ftp.get(), [&](qint64 bytes) {
                // Waiting for the last byte makes the case strict: even with the whole content
                // received, a transfer without its final reply counts as failed.
                if (bytes < part.size())
                    return;
                if (failure == "aborted")
                    ftp->Abort();
                else
                    peer.DropControl();
            });
        }
        ftp->Settings().remoteFileName = "doc.txt";
        ftp->Settings().localFileName = target;
        QVERIFY(!ftp->Get());
        QCOMPARE(ReadAll(target), QByteArray("the copy that was here before"));
        // Hidden files are listed as well, so a partial file left under a temporary name would be
        // noticed whether or not its name starts with a dot.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"doc.txt"});
    }

    void downloadReplacesTheLocalFileWhenComplete() {
        ScriptedFtpPeer peer;
        peer.On("RETR",
                [](const QByteArray &) { return ScriptedFtpPeer::Reply("226 Done\r\n", "new content"); });
        auto ftp = SignedIn(peer);
        QVERIFY(ftp);
        const QString folder = Local("download-ok");
        QVERIFY(QDir().mkpath(folder));
        QFile old(folder + "/doc.txt");
        QVERIFY(old.open(QIODevice::WriteOnly));
        // The old text has 26 bytes and the new one 11, so overwriting in place without truncating
        // would leave a tail of the old text.
        old.write("old content that is longer");
        old.close();
        ftp->Settings().remoteFileName = "doc.txt";
        ftp->Settings().localFileName = folder + "/doc.txt";
        QVERIFY2(ftp->Get(), qPrintable(ftp->LastError()));
        QCOMPARE(ReadAll(folder + "/doc.txt"), QByteArray("new content"));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"doc.txt"});
    }

    // Esc during an upload: ABOR goes out while the data connection is still open, and the
    // data connection ends only after the server answered. A server answers the end of the
    // data (and the data link's arrival) on its own; through the relay that answer and ABOR
    // must not cross, as the link's one cipher state takes them only one after the other.
    // So ABOR also waits for the preliminary reply. A server that reads ABOR only once the
    // data has ended gets that end after a few seconds. Either way the replies stay in step
    // and the control connection stays.
    void cutUploadSendsAborBeforeTheDataEnds_data() {
        // The first column decides whether the peer answers ABOR itself or leaves both replies to
        // the end of the data. The second moves the cut from the first progress report to just
        // after STOR.
        QTest::addColumn<bool>("serverWatchesControl");
        QTest::addColumn<bool>("cutBeforePreliminary");
        QTest::newRow("server answers ABOR during the upload") << true << false;
        QTest::newRow("server reads ABOR after the data") << false << false;
        QTest::newRow("cut before the preliminary reply") << true << true;
    }
    void cutUploadSendsAborBeforeTheDataEnds() {
        QFETCH(bool, serverWatchesControl);
        QFETCH(bool, cutBeforePreliminary);
        ScriptedFtpPeer peer;
        bool openAtAbor = false;
        // A server that watches the control connection sends two replies, 426 for the transfer and
        // 226 for ABOR. Otherwise ABOR gets nothing here, and STOR's script supplies the pair 426
        // and 225.
        const QByteArray aborAnswer =
            serverWatchesControl ? "426 Transfer aborted.\r\n226 ABOR command successful.\r\n" : "";
        peer.On("ABOR", [&](const QByteArray &) {
            // Sampled at the moment ABOR arrives, since a check after Put would find the data
            // connection closed in either order.
            openAtAbor = peer.StoreDataOpen();
            return ScriptedFtpPeer::Reply(aborAnswer);
        });
        // The delay of 300 ms leaves a gap between STOR and its preliminary reply, and the cut
        // falls into it.
        const int preliminaryDelayMs = cutBeforePreliminary ? 300 : 0;
        if (serverWatchesControl)
            peer.On("STOR", [=](const QByteArray &) {
                // STOR gets no final reply of its own here, as the answer to ABOR already contains
                // the 426 that ends the transfer.
                return ScriptedFtpPeer::Reply({}, {}, true, preliminaryDelayMs);
            });
        else
            peer.On("STOR", [](const QByteArray &) {
                return ScriptedFtpPeer::Reply("426 Connection closed; transfer aborted.\r\n"
                                              "225 No transfer to abort.\r\n");
            });
        auto ftp = SignedIn(peer);
        QVERIFY(ftp);
        ftp->Settings().timeoutSeconds = 15; // beyond the wait for ABOR's answer
        const QString source = Local("cut-upload.bin");
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 8 MiB keeps the upload going well past the first progress report, so that the cut meets
        // a transfer still under way.
        QVERIFY(file.resize(8 * 1024 * 1024));
        file.close();
        bool cut = false;
        const auto cutOnce = [&] {
            // Progress is reported repeatedly. exchange returns the old value, so the data
            // connection is closed at the first call and later ones do nothing.
            if (!std::exchange(cut, true))
                ftp->CloseDataConnection();
        };
        if (cutBeforePreliminary)
            connect(ftp.get(), &TFtpClient::command, ftp.get(), [&](const QString &line) {
                // The command signal is emitted from within the client's own work. The zero timer
                // puts the cut off until control is back in the event loop.
                if (line.startsWith("STOR"))
                    QTimer::singleShot(0, ftp.get(), cutOnce); // once STOR is out
            });
        else
            connect(ftp.get(), &TFtpClient::progress, ftp.get(), cutOnce);
        ftp->Settings().remoteFileName = "cut.bin";
        ftp->Settings().localFileName = source;
        QVERIFY(!ftp->Put());
        QVERIFY(cut);
        QVERIFY(openAtAbor);
        // The peer learns of the close through its own events, possibly after Put has returned.
        QTRY_VERIFY(!peer.StoreDataOpen());
        QVERIFY2(ftp->LastError().contains("stopped"), qPrintable(ftp->LastError()));
        QVERIFY(ftp->Connected());
        QVERIFY(ftp->Pwd());
        QCOMPARE(ftp->StatusCode(), 257);
        // Exactly one ABOR, and PWD directly after it. Together with the 257 above, this shows
        // that both replies to the cut upload were consumed and none was left for PWD.
        QCOMPARE(peer.Received().mid(peer.Received().indexOf("STOR cut.bin")),
                 (QStringList{"STOR cut.bin", "ABOR", "PWD"}));
    }

    void refusedConnectIsRetriedWhileTheListenerStarts() {
        // A relay that was just started listens a moment later.
        const quint16 port = quint16(testsupport::FreeLoopbackPort());
        std::unique_ptr<ScriptedFtpPeer> peer;
        // The timer can only fire while Connect processes events. Until then attempts are refused,
        // so Connect has to keep trying for at least 400 ms and must not block the thread
        // meanwhile.
        QTimer::singleShot(400, this, [&] { peer = std::make_unique<ScriptedFtpPeer>(port); });
        TFtpClient ftp;
        ftp.Settings().port = QString::number(port);
        ftp.Settings().userName = "u";
        ftp.Settings().password = "p";
        QVERIFY2(ftp.Connect(), qPrintable(ftp.LastError()));
        QCOMPARE(ftp.StatusCode(), 230);
    }
};

QTEST_GUILESS_MAIN(FtpRobustnessTest)
#include "test_ftp_robustness.moc"
