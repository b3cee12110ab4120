// The player's playback logic without a sound device: a sound of the test's own reports
// what the real one would, and a scripted server hands out the stream tokens.
#include "core/player/player_playback.h"
#include "core/player/player_sound.h"
#include "core/session/storage_session.h"
#include "core/util/log.h"
#include "core/util/process_services.h"
#include "core/util/tables.h"
#include "scripted_ftp_peer.h"

#include <QRegularExpression>
#include <QTest>

namespace {

// Remembers what it was told; the test says what became of each opening.
class RecordingSound : public PlayerSound {
public:
    void Open(const QUrl &address) override {
        opened << address.toString();
        activity_ = Activity::Playing;
    }
    void SetVolume(int) override {}
    void Play() override {}
    void Pause() override {}
    void Free() override { activity_ = Activity::Stopped; }
    Activity IsActive() const override { return activity_; }
    double PositionSeconds() const override { return 0; }

    void Opens(bool ok) { emit PlayerSound::opened(ok, ok ? QString() : QStringLiteral("no sound")); }
    void Ends() {
        activity_ = Activity::Stopped;
        emit ended();
    }

    QStringList opened;

private:
    Activity activity_ = Activity::Stopped;
};

} // namespace

class PlayerPlaybackTest : public QObject {
    Q_OBJECT

    // A session signed in to a scripted server whose STREAM answers are numbered tokens.
    struct Rig {
        ScriptedFtpPeer peer;
        std::unique_ptr<StorageSession> session;
        RecordingSound sound;
        std::unique_ptr<PlayerPlayback> playback;
        int tokens = 0;

        QString Address(int token) const {
            return QStringLiteral("http://127.0.0.1:%1/tok%2").arg(peer.Port()).arg(token);
        }
        QStringList Sent(const QString &verb) const {
            return peer.Received().filter(QRegularExpression("^" + verb));
        }
        void Play(const QStringList &names) {
            TZpPlaylist playlist;
            for (const QString &name : names) {
                TZpPlaylistItem item;
                item.path = "/home/x/" + name;
                item.title = name;
                playlist.AddItem(item);
            }
            playback->SetPlaylist(playlist);
            playback->PlayIndex(0);
        }
        int State() const { return playback->State(); }
    };

    static std::unique_ptr<Rig> SignIn() {
        auto rig = std::make_unique<Rig>();
        Rig *r = rig.get();
        rig->peer.On("SITE STREAM", [r](const QByteArray &) {
            return ScriptedFtpPeer::Reply("200 tok" + QByteArray::number(++r->tokens) + "\r\n");
        });
        rig->peer.On("SITE PLKILL", "200 Killed\r\n");
        rig->peer.On("SITE GETID3", "550 No tags\r\n");
        rig->session = std::make_unique<StorageSession>(rig->peer.Port());
        if (!rig->session->Login("u", "p"))
            return nullptr;
        rig->playback = std::make_unique<PlayerPlayback>(*rig->session, rig->sound);
        return rig;
    }

private slots:
    // No relay program in the source tree: a sign-in starts none.
    void initTestCase() { SetProgramFolderOverride(qEnvironmentVariable("QUORIX_SOURCE_DIR") + "/"); }

    // Each track gets its own token and stream; at the end of the list the player stops. A
    // stream that ended by itself is not ended on the server again.
    void tracksFollowEachOther() {
        auto r = SignIn();
        QVERIFY(r);
        r->Play({"a.mp3", "b.mp3"});
        QCOMPARE(r->State(), int(PlayerPlayback::Connecting));
        QCOMPARE(r->sound.opened, QStringList{r->Address(1)});
        r->sound.Opens(true);
        QCOMPARE(r->State(), int(PlayerPlayback::Playing));
        QCOMPARE(r->playback->StatusText(), QString("a"));

        r->sound.Ends();
        QCOMPARE(r->playback->Playlist().CurrentIndex(), 1);
        QCOMPARE(r->sound.opened, (QStringList{r->Address(1), r->Address(2)}));
        r->sound.Opens(true);
        QCOMPARE(r->State(), int(PlayerPlayback::Playing));
        r->sound.Ends();
        QCOMPARE(r->State(), int(PlayerPlayback::Stopped));
        QCOMPARE(r->playback->StatusText(), GetText("player.stopped"));
        QCOMPARE(r->Sent("SITE STREAM"),
                 (QStringList{"SITE STREAM /home/x/a.mp3", "SITE STREAM /home/x/b.mp3"}));
        QCOMPARE(r->Sent("SITE PLKILL"), QStringList());
        QCOMPARE(r->playback->Queue().Count(), 0);
    }

    // A track that cannot play leaves the player stopped and saying so, with nothing left
    // in the stream queue; a refused token opens nothing at all.
    void failedTrack_data() {
        QTest::addColumn<QByteArray>("streamReply"); // empty: the numbered token
        QTest::addColumn<bool>("opens");
        QTest::newRow("token refused") << QByteArray("550 No such file") << false;
        QTest::newRow("token unfit for an address") << QByteArray("200 ../x?y") << false;
        QTest::newRow("sound fails") << QByteArray() << true;
    }
    void failedTrack() {
        QFETCH(QByteArray, streamReply);
        QFETCH(bool, opens);
        auto r = SignIn();
        QVERIFY(r);
        if (!streamReply.isEmpty())
            r->peer.On("SITE STREAM", streamReply + "\r\n");
        LogCapture log;
        r->Play({"a.mp3", "b.mp3"});
        QCOMPARE(r->sound.opened.size(), opens ? 1 : 0);
        if (opens)
            r->sound.Opens(false);
        QCOMPARE(log.CountContaining("STREAM failed"), opens ? 0 : 1);
        QCOMPARE(r->State(), int(PlayerPlayback::Stopped));
        QCOMPARE(r->playback->StatusText(), GetText("player.notplaying"));
        QCOMPARE(r->playback->Playlist().CurrentIndex(), 0); // no wander through the list
        QCOMPARE(r->playback->Queue().Count(), 0);
    }

    // Stop ends the playing stream on the server, once; a second stop has nothing to end.
    void stopEndsTheToken() {
        auto r = SignIn();
        QVERIFY(r);
        r->Play({"a.mp3"});
        r->sound.Opens(true);
        r->playback->Stop();
        r->playback->Stop();
        QCOMPARE(r->Sent("SITE PLKILL"), QStringList{"SITE PLKILL tok1"});
        QCOMPARE(r->State(), int(PlayerPlayback::Stopped));
        QVERIFY(r->playback->StreamToken().isEmpty());
        QCOMPARE(r->sound.IsActive(), PlayerSound::Activity::Stopped);
    }

    // A newer choice while a track opens: the late outcome of the first opening does not
    // count, only the second track plays.
    void newerChoiceWins() {
        auto r = SignIn();
        QVERIFY(r);
        r->Play({"a.mp3", "b.mp3"});
        r->playback->PlayIndex(1);
        QCOMPARE(r->sound.opened, (QStringList{r->Address(1), r->Address(2)}));
        r->sound.Opens(true);
        QCOMPARE(r->State(), int(PlayerPlayback::Playing));
        QCOMPARE(r->playback->StreamToken(), QString("tok2"));
        QCOMPARE(r->playback->Queue().Count(), 0);
    }
};

QTEST_GUILESS_MAIN(PlayerPlaybackTest)
#include "test_player_playback.moc"
