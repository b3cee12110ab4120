// The player's server commands against a scripted server: answers and track lists that a
// real server never sends.
#include "core/files/downloads.h"
#include "core/player/playlist_builder.h"
#include "core/player/stream_commands.h"
#include "core/session/storage_session.h"
#include "core/util/log.h"
#include "core/util/process_services.h"
#include "scripted_ftp_peer.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class PlayerRepliesTest : public QObject {
    Q_OBJECT

    // A session signed in to the scripted server ("/home/x" is its folder), whose MP3LIST
    // answers `reply` and whose list file holds `list`.
    struct Signed {
        ScriptedFtpPeer peer;
        std::unique_ptr<StorageSession> session;
        std::unique_ptr<FileDownloads> downloads;
        QTemporaryDir sandbox; // the cache folder inside, to see that nothing lands beside it
        QString Cache() const { return sandbox.path() + "/cache"; }
        QStringList Sent(const QString &verb) const {
            return peer.Received().filter(QRegularExpression("^" + verb));
        }
    };

    static QStringList Entries(const QString &folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    static std::unique_ptr<Signed> SignIn(const QByteArray &reply, const QByteArray &list) {
        auto s = std::make_unique<Signed>();
        s->peer.On("SITE MP3LIST", reply + "\r\n");
        s->peer.On("SIZE", "213 " + QByteArray::number(list.size()) + "\r\n");
        s->peer.On("RETR",
                   [list](const QByteArray &) { return ScriptedFtpPeer::Reply("226 Done\r\n", list); });
        s->peer.On("DELE", "250 Deleted\r\n");
        s->session = std::make_unique<StorageSession>(s->peer.Port());
        s->downloads = std::make_unique<FileDownloads>(*s->session);
        s->downloads->SetCacheFolder(s->Cache());
        if (!s->session->Login("u", "p"))
            return nullptr;
        return s;
    }

private slots:
    // The program folder is the source tree: no relay program there to start, so a sign-in
    // never leaves a detached relay behind the test.
    void initTestCase() { SetProgramFolderOverride(qEnvironmentVariable("QUORIX_SOURCE_DIR") + "/"); }

    // Empty lines, lines of other folders and over-long lines are skipped; the last line
    // counts without its line end.
    void hostileListGivesOnlyItsNames() {
        const QByteArray longLine = "/home/x/" + QByteArray(10'000, 'y') + ".mp3\r\n";
        const QByteArray list = "\r\n/home/x/Mix/a.mp3\r\n\n/elsewhere/b.mp3\r\n" + longLine +
                                "junk/home/x/c.mp3\n\r\n/home/x/\r\n/home/x/Mix/last.mp3";
        auto s = SignIn("200 .mp3list_1.txt", list);
        QVERIFY(s);
        PlaylistBuilder builder(*s->session, *s->downloads);
        QCOMPARE(builder.FolderTrackNames("Mix"), (QStringList{"Mix/a.mp3", "c.mp3", "Mix/last.mp3"}));
        QCOMPARE(s->Sent("SITE MP3LIST"), QStringList{"SITE MP3LIST /home/x/Mix"});
        QCOMPARE(s->Sent("RETR"), QStringList{"RETR /home/x/.mp3list_1.txt"});
        QCOMPARE(s->Sent("DELE"), QStringList{"DELE /home/x/.mp3list_1.txt"});
        QCOMPARE(Entries(s->sandbox.path()).filter(QRegularExpression("^(?!cache$)")), QStringList());
        QCOMPARE(Entries(s->Cache()), QStringList());
    }

    // Whatever the server names, the local copy has a name of ours inside the cache folder.
    void serverNamesStayOnTheServer_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("fetched"); // the name asked for; empty when nothing is
        QTest::newRow("steps up") << QByteArray("200 ../../../tmp/evil.txt")
                                  << "/home/x/../../../tmp/evil.txt";
        QTest::newRow("full path") << QByteArray("200 /home/x/lists/l.txt") << "/home/x/lists/l.txt";
        QTest::newRow("nothing named") << QByteArray("200 ") << QString();
        QTest::newRow("refused") << QByteArray("550 No such folder") << QString();
    }
    void serverNamesStayOnTheServer() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, fetched);
        auto s = SignIn(reply, "/home/x/Mix/a.mp3\r\n");
        QVERIFY(s);
        PlaylistBuilder builder(*s->session, *s->downloads);
        const QStringList names = builder.FolderTrackNames("Mix");
        QCOMPARE(names, fetched.isEmpty() ? QStringList() : QStringList{"Mix/a.mp3"});
        QCOMPARE(s->Sent("RETR"), fetched.isEmpty() ? QStringList() : QStringList{"RETR " + fetched});
        QCOMPARE(Entries(s->sandbox.path()).filter(QRegularExpression("^(?!cache$)")), QStringList());
        QCOMPARE(Entries(s->Cache()), QStringList());
    }

    // The token goes into the stream address: only a plain word is taken.
    void streamTokens_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("token");
        QTest::newRow("token") << QByteArray("200 AbCd1234") << "AbCd1234";
        QTest::newRow("more words") << QByteArray("200 AbCd1234 ready") << "AbCd1234";
        QTest::newRow("no token") << QByteArray("200") << QString();
        QTest::newRow("refused") << QByteArray("550 No such file") << QString();
        QTest::newRow("other status") << QByteArray("250 AbCd1234") << QString();
        QTest::newRow("path characters") << QByteArray("200 ../x?y#z") << QString();
        QTest::newRow("too long") << QByteArray("200 " + QByteArray(300, 'a')) << QString();
    }
    void streamTokens() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, token);
        auto s = SignIn("550 No", {});
        QVERIFY(s);
        s->peer.On("SITE STREAM", reply + "\r\n");
        LogCapture log;
        QCOMPARE(RequestStreamToken(*s->session, "/home/x/a.mp3"), token);
        QCOMPARE(log.CountContaining("STREAM failed"), token.isEmpty() ? 1 : 0);
    }
};

QTEST_GUILESS_MAIN(PlayerRepliesTest)
#include "test_player_replies.moc"
