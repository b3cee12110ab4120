// The player's server commands through the real relay and reference server: stream tokens
// and their end, the tracks' tags, and the track lists of folders.
#include "core/player/playlist_builder.h"
#include "core/player/stream_commands.h"
#include "core/util/log.h"
#include "transfer_fixture.h"

#include <QTcpSocket>
#include <QTest>

namespace fs = std::filesystem;

class PlayerServerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StorageFixture> fixture_;

    fs::path Home() const { return fs::path(fixture_->Root().toStdString()) / "demo"; }
    void ServerFile(const std::string &relative, const QByteArray &bytes = "x") {
        WriteAll(QString::fromStdString((Home() / relative).string()), bytes);
    }
    // The track lists the server wrote and nobody took away.
    QStringList ListsLeftOnServer() const {
        QStringList names;
        for (const auto &entry : fs::directory_iterator(Home()))
            if (entry.path().filename().string().rfind(".mp3list_", 0) == 0)
                names << QString::fromStdString(entry.path().filename().string());
        return names;
    }
    static QStringList CacheEntries(const TransferSession &t) {
        return QDir(t.cache.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private slots:
    void initTestCase() {
        fixture_ = std::make_unique<StorageFixture>();
        QVERIFY2(fixture_->Started(), qPrintable(fixture_->Error()));
    }

    // A token of eight characters opens the track through the relay; PLKILL ends it once.
    void streamTokenOpensTheTrackAndIsKilled() {
        TransferSession t(*fixture_, "demo", "demo-pass");
        QVERIFY(t.signedIn);
        const QString token = RequestStreamToken(t.session, "/home/demo/Music/Morning tone.mp3");
        QCOMPARE(token.size(), 8);

        QTcpSocket stream;
        stream.connectToHost("127.0.0.1", quint16(fixture_->RelayPort()));
        QVERIFY(stream.waitForConnected(5000));
        stream.write("GET /" + token.toLatin1() + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
        QByteArray answer;
        for (int i = 0; i < 100 && !answer.contains("\r\n\r\n"); ++i)
            if (stream.waitForReadyRead(200))
                answer += stream.readAll();
        QVERIFY2(answer.startsWith("HTTP/1.0 200 OK\r\n"), answer.left(200).constData());
        QVERIFY(answer.contains("audio/mpeg"));

        LogCapture log;
        QVERIFY(KillStream(t.session, token));
        QVERIFY(log.Contains(QStringLiteral("Playlist \"%1\" killed on server").arg(token)));
        QVERIFY(!KillStream(t.session, token));
        QVERIFY(log.Contains(QStringLiteral("Failed killing playlist \"%1\"").arg(token)));
    }

    void unknownTokensAndTracksFail() {
        TransferSession t(*fixture_, "demo", "demo-pass");
        QVERIFY(t.signedIn);
        LogCapture log;
        QVERIFY(!KillStream(t.session, "Zz9Zz9Zz"));
        QVERIFY(log.Contains("Failed killing playlist \"Zz9Zz9Zz\""));
        QVERIFY(!log.Contains("killed on server"));

        for (const QString &path : {QString("/home/demo/Music/missing.mp3"), QString("/home/demo/Music")}) {
            log.Clear();
            QCOMPARE(RequestStreamToken(t.session, path), QString());
            QCOMPARE(log.CountContaining("STREAM failed"), 1);
        }
    }

    // The demo's tones carry their tags; a track the server cannot read keeps its own.
    void fetchTagsFillsTheItems() {
        TransferSession t(*fixture_, "demo", "demo-pass");
        QVERIFY(t.signedIn);
        TZpPlaylist playlist;
        const QStringList names{"Evening chord.mp3", "Morning tone.mp3", "gone.mp3", "Night bells.mp3"};
        for (const TZpPlaylistItem &item : PlaylistItems("/home/demo/Music", names))
            playlist.AddItem(item);
        QCOMPARE(playlist.Count(), 4);
        playlist.FetchTags(t.session);

        const QStringList titles{"Evening Chord", "Morning Tone", "gone.mp3", "Night Bells"};
        for (int i = 0; i < playlist.Count(); ++i) {
            const TZpPlaylistItem item = playlist.GetItem(i);
            QCOMPARE(item.title, titles.at(i));
            if (i == 2) {
                QVERIFY(item.artist.isEmpty() && item.duration == 0);
                continue;
            }
            QCOMPARE(item.artist, QString("Demo Ensemble"));
            QCOMPARE(item.album, QString("Demo Tones"));
            QCOMPARE(item.year, QString("2024"));
            QVERIFY2(item.duration >= 3 && item.duration <= 5, qPrintable(QString::number(item.duration)));
        }
        QCOMPARE(playlist.DisplayList().first(),
                 QStringLiteral("Demo Ensemble - Evening Chord (0:0%1)").arg(playlist.GetItem(0).duration));
    }

    // A folder gives the MP3 files of its tree, relative to the current folder; the list file
    // goes from the server and from the cache folder.
    void folderGivesItsTracks() {
        ServerFile("Mix/a.mp3");
        ServerFile("Mix/B.MP3");
        ServerFile("Mix/notes.txt");
        ServerFile("Mix/Sub/c.mp3");
        ServerFile("Mix/Sub/Deeper/d.mp3");
        ServerFile("loose.txt");
        TransferSession t(*fixture_, "demo", "demo-pass");
        QVERIFY(t.signedIn);
        PlaylistBuilder builder(t.session, t.downloads);

        const QStringList names = builder.CollectNames({{"Mix", true}, {"loose.txt", false}});
        QCOMPARE(names, (QStringList{"Mix/B.MP3", "Mix/Sub/Deeper/d.mp3", "Mix/Sub/c.mp3", "Mix/a.mp3",
                                     "loose.txt"}));
        QCOMPARE(ListsLeftOnServer(), QStringList());
        QCOMPARE(CacheEntries(t), QStringList());

        const QList<TZpPlaylistItem> items = PlaylistItems(t.session.CurrentFolder(), names);
        QCOMPARE(items.size(), 4);
        QCOMPARE(items.at(1).path, QString("/home/demo/Mix/Sub/Deeper/d.mp3"));
        QCOMPARE(items.at(1).title, QString("Mix/Sub/Deeper/d.mp3"));

        // From a folder below the home folder, where the server's list file is not.
        QVERIFY(t.Enter("Mix"));
        QCOMPARE(builder.FolderTrackNames("Sub"), (QStringList{"Sub/Deeper/d.mp3", "Sub/c.mp3"}));
        QCOMPARE(ListsLeftOnServer(), QStringList());
        QCOMPARE(CacheEntries(t), QStringList());
    }

    void refusedListGivesNothing() {
        TransferSession t(*fixture_, "demo", "demo-pass");
        QVERIFY(t.signedIn);
        PlaylistBuilder builder(t.session, t.downloads);
        QCOMPARE(builder.FolderTrackNames("No such folder"), QStringList());
        QCOMPARE(builder.CollectNames({{"No such folder", true}, {"x.mp3", false}}), QStringList{"x.mp3"});
        QCOMPARE(CacheEntries(t), QStringList());
    }

    // A list longer than a playlist can sensibly hold is read only so far.
    void longListIsCut() {
        for (int i = 0; i < 10'010; ++i)
            ServerFile(QStringLiteral("Many/%1.mp3").arg(i, 5, 10, QLatin1Char('0')).toStdString(), "");
        TransferSession t(*fixture_, "demo", "demo-pass");
        QVERIFY(t.signedIn);
        PlaylistBuilder builder(t.session, t.downloads);
        const QStringList names = builder.FolderTrackNames("Many");
        QCOMPARE(names.size(), 10'000);
        QCOMPARE(names.first(), QString("Many/00000.mp3"));
        QCOMPARE(names.last(), QString("Many/09999.mp3"));
        QCOMPARE(ListsLeftOnServer(), QStringList());
        QCOMPARE(CacheEntries(t), QStringList());
    }
};

QTEST_GUILESS_MAIN(PlayerServerTest)
#include "test_player_server.moc"
