// The player against the real relay, reference server and sound stack: a PulseAudio server
// of the test's own with a null sink, whose monitor tells whether sound came out.
#include "core/player/player_playback.h"
#include "core/player/playlist.h"
#include "core/session/storage_session.h"
#include "core/util/log.h"
#include "core/util/tables.h"
#include "gui/player/audio_engine.h"
#include "gui/player/player_window.h"
#include "gui/player/playlist_window.h"
#include "gui/skin/short_label.h"
#include "holding_forwarder.h"
#include "running_sound_server.h"
#include "storage_fixture.h"
#include "tone_mp3.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QSystemTrayIcon>
#include <QTest>
#include <csignal>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr int kSoundPeak = 1000; // of 32767: clearly not silence

TZpPlaylist PlaylistOf(const QString &folder, const QStringList &names) {
    TZpPlaylist playlist;
    for (const QString &name : names) {
        TZpPlaylistItem item;
        item.path = folder + "/" + name;
        item.title = name;
        playlist.AddItem(item);
    }
    return playlist;
}

} // namespace

class PlayerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::RunningSoundServer> sound_;
    std::unique_ptr<StorageFixture> fixture_;
    std::unique_ptr<StorageSession> session_;
    std::unique_ptr<TfrmPlayer> player_;
    QString music_;
    QString extra_;

    PlayerPlayback &Playback() { return player_->Playback(); }
    QString InfoText() { return player_->findChild<TZpLabel *>("lblInfo")->Caption(); }
    // The label's lasting text, once a passing one (a flash) is over.
    bool WaitForInfo(const QString &text, int ms = 3000) {
        return QTest::qWaitFor([&] { return InfoText().contains(text); }, ms);
    }
    bool WaitForState(int state, int ms) {
        return QTest::qWaitFor([&] { return Playback().State() == state; }, ms);
    }
    bool WaitForSound(std::size_t from, int ms) {
        return QTest::qWaitFor([&] { return sound_->RecordedPeak(from) > kSoundPeak; }, ms);
    }
    void Play(const QString &folder, const QStringList &names) {
        player_->HandOver(PlaylistOf(folder, names), true);
    }

private slots:
    void initTestCase() {
        sound_ = std::make_unique<testsupport::RunningSoundServer>();
        QVERIFY2(sound_->Started(), sound_->Error().c_str());
        qputenv("PULSE_SERVER", QByteArray::fromStdString(sound_->Address()));
        QVERIFY(sound_->StartRecording());
        fixture_ = StartStorageFixture();
        QVERIFY2(fixture_->Started(), qPrintable(fixture_->Error()));
        const fs::path home = fixture_->Root().toStdString() + "/demo";
        fs::create_directories(home / "Extra");
        std::string error;
        QVERIFY2(MakeToneMp3(home / "Extra" / "Long tone.mp3", {330.0}, 20.0,
                             Mp3Tags{"Long Tone", "Test Band", "Tests", 2025}, error),
                 error.c_str());
        QVERIFY2(MakeToneMp3(home / "Extra" / "Wild tags.mp3", {330.0}, 2.0,
                             Mp3Tags{std::string(10000, 'T') + "\r\nsecond line", "A\nB", "C", 2025}, error),
                 error.c_str());
        testsupport::WriteFile(home / "Extra" / "not audio.mp3", std::string(20000, 'x'));
        std::string broken = testsupport::ReadFile(home / "Extra" / "Long tone.mp3");
        for (std::size_t i = 2000; i < broken.size(); i += 97)
            broken[i] = static_cast<char>(broken[i] ^ 0x5A); // frames with damaged bytes throughout
        testsupport::WriteFile(home / "Extra" / "broken.mp3", broken.substr(0, broken.size() / 2));

        session_ = std::make_unique<StorageSession>(fixture_->RelayPort());
        QVERIFY(session_->Login("demo", "demo-pass"));
        music_ = session_->GetCurrentFolder() + "/Music";
        extra_ = session_->GetCurrentFolder() + "/Extra";
    }

    void init() { player_ = std::make_unique<TfrmPlayer>(*session_); }
    void cleanup() {
        if (player_)
            player_->ClosePlayer();
        player_.reset();
    }

    // The first track plays: sound reaches the sink, the position advances, the label shows
    // the title from the track's tags; at its end the next one starts by itself.
    void playsAndMovesOn() {
        LogCapture log;
        const std::size_t from = sound_->RecordedBytes();
        Play(music_, {"Morning tone.mp3", "Evening chord.mp3"});
        QVERIFY(player_->isVisible());
        QVERIFY(WaitForState(PlayerPlayback::Playing, 10000));
        QVERIFY2(WaitForInfo("Morning Tone"), qPrintable(InfoText()));
        QVERIFY(WaitForSound(from, 5000));
        QVERIFY(QTest::qWaitFor([&] { return player_->Engine().PositionSeconds() >= 1.0; }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return log.Contains("EndSync (End of stream)"); }, 10000));
        QVERIFY(QTest::qWaitFor([&] { return Playback().Playlist().CurrentIndex() == 1; }, 5000));
        QVERIFY(WaitForState(PlayerPlayback::Playing, 10000));
        QVERIFY2(WaitForInfo("Evening Chord"), qPrintable(InfoText()));
    }

    // At the end of the last track: repeat off stops, repeat track plays it again.
    void endOfTheList_data() {
        QTest::addColumn<int>("repeat");
        QTest::addColumn<int>("plays");
        QTest::addColumn<int>("finalState");
        QTest::newRow("repeat off") << int(RepeatMode::Off) << 1 << int(PlayerPlayback::Stopped);
        QTest::newRow("repeat track") << int(RepeatMode::Track) << 2 << int(PlayerPlayback::Playing);
    }
    void endOfTheList() {
        QFETCH(int, repeat);
        QFETCH(int, plays);
        QFETCH(int, finalState);
        LogCapture log;
        Playback().SetRepeat(static_cast<RepeatMode>(repeat));
        Play(music_, {"Night bells.mp3"});
        QVERIFY(QTest::qWaitFor([&] { return log.Contains("EndSync (End of stream)"); }, 15000));
        QVERIFY(WaitForState(finalState, 10000));
        QCOMPARE(log.CountContaining("Play " + music_ + "/Night bells.mp3"), plays);
    }

    // A track chosen while the first is still connecting: the first opening is dropped
    // (logged) and only the second plays.
    void newerChoiceCancelsTheOpening() {
        LogCapture log;
        Play(music_, {"Morning tone.mp3", "Evening chord.mp3"});
        const int firstId = Playback().RequestId();
        QCOMPARE(Playback().State(), int(PlayerPlayback::Connecting));
        Playback().PlayIndex(1);
        QVERIFY(log.Contains(QStringLiteral("stopped %1").arg(firstId)));
        QVERIFY(WaitForState(PlayerPlayback::Playing, 10000));
        QCOMPARE(Playback().Playlist().CurrentIndex(), 1);
        QCOMPARE(Playback().Queue().Count(), 0);
        QVERIFY2(WaitForInfo("Evening Chord"), qPrintable(InfoText()));
    }

    // Stop ends the server's stream (PLKILL) and the sound; the time label empties.
    void stopEndsTheServerStream() {
        LogCapture log;
        Play(extra_, {"Long tone.mp3"});
        QVERIFY(WaitForState(PlayerPlayback::Playing, 10000));
        const QString token = Playback().StreamToken();
        QCOMPARE(token.size(), 8);
        auto *play = player_->findChild<QWidget *>("imgPlay");
        auto *pause = player_->findChild<QWidget *>("imgPause");
        QVERIFY(pause->isVisible() && !play->isVisible()); // one place: what can be pressed
        QTest::keyClick(player_.get(), Qt::Key_V);
        QCOMPARE(Playback().State(), int(PlayerPlayback::Stopped));
        QVERIFY(log.Contains("Playlist \"" + token + "\" killed on server"));
        QVERIFY(player_->Engine().IsActive() == AudioEngine::Activity::Stopped);
        QCOMPARE(player_->findChild<QLabel *>("lblTime")->isVisible(), false);
        QVERIFY2(WaitForInfo(GetText("player.stopped")), qPrintable(InfoText()));
        QVERIFY(Playback().StreamToken().isEmpty());
        QVERIFY(play->isVisible() && !pause->isVisible());
    }

    // Muting silences the sink and keeps the volume; unmuting brings the sound back.
    void muteSilencesTheSink() {
        Play(extra_, {"Long tone.mp3"});
        QVERIFY(WaitForState(PlayerPlayback::Playing, 10000));
        QVERIFY(WaitForSound(sound_->RecordedBytes(), 5000));
        const int volume = Playback().Volume();
        QTest::keyClick(player_.get(), Qt::Key_M);
        QVERIFY(Playback().Muted());
        QCOMPARE(InfoText(), GetText("player.muteon"));
        QTest::qWait(700); // what the sink still held
        const std::size_t muted = sound_->RecordedBytes();
        QTest::qWait(1200);
        QVERIFY2(sound_->RecordedPeak(muted) < 200, qPrintable(QString::number(sound_->RecordedPeak(muted))));
        QCOMPARE(Playback().Volume(), volume);
        QTest::keyClick(player_.get(), Qt::Key_M);
        QVERIFY(!Playback().Muted());
        QVERIFY(WaitForSound(sound_->RecordedBytes(), 3000));
    }

    // The keys of the player window, and the two the playlist window keeps for its list.
    void keys() {
        player_->show();
        PlayerPlayback &playback = Playback();
        QCOMPARE(playback.Volume(), 50);
        struct VolumeStep {
            int start;
            Qt::Key key;
            int expected;
        };
        for (const VolumeStep step : {VolumeStep{99, Qt::Key_Up, 100}, VolumeStep{100, Qt::Key_Up, 100},
                                      VolumeStep{1, Qt::Key_Down, 0}, VolumeStep{50, Qt::Key_Down, 48}}) {
            playback.SetVolume(step.start);
            QTest::keyClick(player_.get(), step.key);
            QCOMPARE(playback.Volume(), step.expected);
        }
        playback.SetVolume(40);
        QTest::keyClick(&player_->PlaylistWindow().List(), Qt::Key_Up);
        QCOMPARE(playback.Volume(), 40);

        for (const RepeatMode expected : {RepeatMode::All, RepeatMode::Track, RepeatMode::Off}) {
            QTest::keyClick(player_.get(), Qt::Key_R);
            QCOMPARE(playback.Repeat(), expected);
        }
        QCOMPARE(InfoText(), GetText("player.repeatoff"));
        QTest::keyClick(player_.get(), Qt::Key_S);
        QVERIFY(playback.Shuffle());
        QTest::keyClick(&player_->PlaylistWindow().List(), Qt::Key_S);
        QVERIFY(!playback.Shuffle());

        const bool shown = player_->PlaylistShown();
        for (const Qt::Key key : {Qt::Key_Space, Qt::Key_E, Qt::Key_P}) {
            QTest::keyClick(player_.get(), key);
            QCOMPARE(player_->PlaylistShown(), !shown);
            QCOMPARE(player_->PlaylistWindow().isVisible(), !shown);
            QTest::keyClick(player_.get(), key);
            QCOMPARE(player_->PlaylistShown(), shown);
        }
        QWheelEvent wheel(QPointF(5, 5), player_->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, 240),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(player_.get(), &wheel);
        QCOMPARE(playback.Volume(), 44);
    }

    // The playlist window docks under the player and follows it; its Delete key removes
    // the selected rows unless the current track is among them.
    void playlistWindow() {
        player_->HandOver(PlaylistOf(music_, {"Morning tone.mp3", "Evening chord.mp3", "Night bells.mp3"}),
                          false);
        player_->show();
        TfrmPlaylist &window = player_->PlaylistWindow();
        QVERIFY(window.isVisible());
        QCOMPARE(window.pos(), player_->pos() + QPoint(0, player_->height()));
        player_->move(player_->pos() + QPoint(40, 30));
        QCOMPARE(window.pos(), player_->pos() + QPoint(0, player_->height()));
        QCOMPARE(window.width(), player_->width());

        QListWidget &list = window.List();
        QCOMPARE(list.count(), 3);
        QVERIFY(list.item(0)->text().startsWith("Demo Ensemble - Morning Tone")); // tags fetched
        list.item(0)->setSelected(true);
        list.item(2)->setSelected(true);
        QTest::keyClick(&list, Qt::Key_Delete);
        QCOMPARE(Playback().Playlist().Count(), 3); // the current track is selected
        list.item(0)->setSelected(false);
        QTest::keyClick(&list, Qt::Key_Delete);
        QCOMPARE(Playback().Playlist().Count(), 2);
        QCOMPARE(list.count(), 2);
        QCOMPARE(Playback().Playlist().CurrentIndex(), 0);
    }

    // Without a tray (as here) minimising minimises the window; it never just hides.
    void minimiseWithoutTray() {
        player_->show();
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        player_->Minimise();
        QVERIFY(QTest::qWaitFor([&] { return player_->isMinimized(); }, 2000));
        QVERIFY(!player_->PlaylistWindow().isVisible());
        player_->Restore();
        QVERIFY(QTest::qWaitFor([&] { return !player_->isMinimized() && player_->isVisible(); }, 2000));
        QVERIFY(player_->PlaylistWindow().isVisible());
    }

    // Files that do not play end as "not playing" without hanging anything; tags with
    // 10,000-character fields and line breaks keep the label on one bounded line.
    void badFiles_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("not audio") << "not audio.mp3";
        QTest::newRow("broken frames") << "broken.mp3";
    }
    void badFiles() {
        QFETCH(QString, name);
        Play(extra_, {name});
        QVERIFY(QTest::qWaitFor([&] { return Playback().State() == PlayerPlayback::Stopped; },
                                AudioEngine::kOpenTimeoutMs + 25000));
        // A damaged file may play what it can and end; either way it ends stopped.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return InfoText() == GetText("player.notplaying") || InfoText() == GetText("player.stopped");
            },
            3000));
    }
    void wildTags() {
        Play(extra_, {"Wild tags.mp3"});
        QVERIFY(WaitForState(PlayerPlayback::Playing, 10000));
        auto *label = player_->findChild<TZpLabel *>("lblInfo");
        QVERIFY(!label->text().contains('\n') && !label->text().contains('\r'));
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
        QCOMPARE(label->height(), GetViewInt("player.info.height"));
        const QString row = player_->PlaylistWindow().List().item(0)->text();
        QVERIFY(!row.contains('\n'));
    }

    // A stream whose server stops sending shows "[Buffering]" and the window keeps
    // answering; once the server goes on, the track text comes back.
    void stallShowsBuffering() {
        Play(extra_, {"Long tone.mp3"});
        QVERIFY(WaitForState(PlayerPlayback::Playing, 10000));
        QVERIFY(::kill(fixture_->ServerPid(), SIGSTOP) == 0);
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(100);
        const bool stalled = QTest::qWaitFor([&] { return InfoText().startsWith("[Buffering] "); }, 15000);
        ::kill(fixture_->ServerPid(), SIGCONT);
        QVERIFY(stalled);
        QVERIFY2(ticks > 20, "the window stopped answering during the stall");
        QVERIFY(QTest::qWaitFor([&] { return InfoText().startsWith("Test Band - Long Tone"); }, 15000));
    }

    // The server or the relay is killed in the middle of a track: the track ends, the next
    // one cannot get a stream, and the player stops with "not playing". Once the peer is
    // back, the session reconnects at the keep-alive's next request.
    void peerKilledMidTrack_data() {
        QTest::addColumn<bool>("server"); // else the relay
        QTest::newRow("server") << true;
        QTest::newRow("relay") << false;
    }
    void peerKilledMidTrack() {
        QFETCH(bool, server);
        LogCapture log;
        Play(extra_, {"Long tone.mp3", "Wild tags.mp3"});
        QVERIFY(WaitForState(PlayerPlayback::Playing, 10000));
        QVERIFY(::kill(server ? fixture_->ServerPid() : fixture_->RelayPid(), SIGKILL) == 0);
        QVERIFY(QTest::qWaitFor([&] { return log.Contains("EndSync (End of stream)"); }, 30000));
        QVERIFY(WaitForState(PlayerPlayback::Stopped, 30000));
        QVERIFY(QTest::qWaitFor([&] { return log.Contains("STREAM failed"); }, 5000));
        QVERIFY2(WaitForInfo(GetText("player.notplaying")), qPrintable(InfoText()));
        player_->ClosePlayer();
        player_.reset();
        QVERIFY(server ? fixture_->StartServer() : fixture_->StartRelay());
        // The keep-alive's PWD reconnects without a word, and the next track plays.
        session_->GetCurrentFolder();
        QVERIFY(session_->IsSignedIn());
    }

    // A track change while the window's session waits for a held reply plays the next track:
    // its token comes over the player's own connection, and the first track's token is
    // ended over the window's session once that is free. The player's connection stays
    // while its stream plays, ends that stream's token itself, and closes when idle.
    void trackChangeWhileTheWindowWaits() {
        HoldingForwarder forwarder(fixture_->RelayPort());
        StorageSession window(forwarder.Port());
        QVERIFY(window.Login("demo", "demo-pass"));
        TfrmPlayer player(window);
        PlayerPlayback &playback = player.Playback();
        PlayerConnection &connection = playback.Requests().Connection();
        connection.SetIdleCloseMs(1000);
        LogCapture log;
        player.HandOver(PlaylistOf(extra_, {"Long tone.mp3", "Long tone.mp3"}), true);
        QVERIFY(QTest::qWaitFor([&] { return playback.State() == PlayerPlayback::Playing; }, 10000));
        QVERIFY(!connection.IsOpen()); // the window's session was free
        const QString firstToken = playback.StreamToken();

        bool changed = false;
        bool playedWhileHeld = false;
        std::size_t soundFrom = 0;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            if (!changed && playback.State() == PlayerPlayback::Playing &&
                playback.Playlist().CurrentIndex() == 1) {
                changed = true;
                playedWhileHeld = !window.Idle();
                soundFrom = sound_->RecordedBytes();
                forwarder.Hold(false);
            }
        });
        watch.start(50);
        QTimer::singleShot(0, &playback, [&] { playback.Next(); });
        QTimer::singleShot(30000, &forwarder, [&] { forwarder.Hold(false); });
        forwarder.Hold(true);
        QVERIFY(!window.GetCurrentFolder().isEmpty()); // waits until released
        watch.stop();
        QVERIFY2(playedWhileHeld, qPrintable(log.Lines().join('\n')));
        QVERIFY(!log.Contains("STREAM failed"));
        QVERIFY(WaitForSound(soundFrom, 5000));
        QVERIFY(QTest::qWaitFor(
            [&] { return log.Contains("Playlist \"" + firstToken + "\" killed on server"); }, 5000));

        QVERIFY(QTest::qWaitFor([&] { return player.Engine().PositionSeconds() >= 2.0; }, 10000));
        QVERIFY(connection.IsOpen());
        const QString secondToken = playback.StreamToken();
        playback.Stop();
        QVERIFY(QTest::qWaitFor(
            [&] { return log.Contains("Playlist \"" + secondToken + "\" killed on server"); }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return !connection.IsOpen(); }, 5000));
        QVERIFY(log.Contains("Player connection closed"));
        player.ClosePlayer();
    }

    // A track left while it opens over the player's connection holds it no longer: once the
    // player stops, the connection closes after its idle time.
    void leftOpeningReleasesTheConnection() {
        HoldingForwarder forwarder(fixture_->RelayPort());
        StorageSession window(forwarder.Port());
        QVERIFY(window.Login("demo", "demo-pass"));
        TfrmPlayer player(window);
        PlayerPlayback &playback = player.Playback();
        PlayerConnection &connection = playback.Requests().Connection();
        connection.SetIdleCloseMs(500);
        bool left = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            if (!left && playback.State() == PlayerPlayback::Connecting &&
                !playback.StreamToken().isEmpty()) {
                left = true;
                playback.PlayIndex(1);
            }
            if (left && playback.State() == PlayerPlayback::Playing)
                forwarder.Hold(false);
        });
        watch.start(10);
        QTimer::singleShot(0, &player, [&] {
            player.HandOver(PlaylistOf(extra_, {"Long tone.mp3", "Long tone.mp3"}), true);
        });
        QTimer::singleShot(30000, &forwarder, [&] { forwarder.Hold(false); });
        forwarder.Hold(true);
        QVERIFY(!window.GetCurrentFolder().isEmpty());
        watch.stop();
        QVERIFY(left);
        QCOMPARE(playback.Playlist().CurrentIndex(), 1);
        playback.Stop();
        QVERIFY(QTest::qWaitFor([&] { return !connection.IsOpen(); }, 5000));
        player.ClosePlayer();
    }

    // An account without a session to spare: the player says so plainly and stops.
    void refusedPlayerConnection() {
        HoldingForwarder forwarder(fixture_->RelayPort());
        StorageSession window(forwarder.Port());
        QVERIFY(window.Login("carol", "carol-pass")); // at most one session
        TfrmPlayer player(window);
        LogCapture log;
        bool refusalShown = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            if (player.Playback().State() == PlayerPlayback::Stopped &&
                player.findChild<TZpLabel *>("lblInfo")->Caption() == GetText("player.refused")) {
                refusalShown = true;
                forwarder.Hold(false);
            }
        });
        watch.start(50);
        QTimer::singleShot(0, &player,
                           [&] { player.HandOver(PlaylistOf(window.HomeFolder(), {"a.mp3"}), true); });
        QTimer::singleShot(30000, &forwarder, [&] { forwarder.Hold(false); });
        forwarder.Hold(true);
        QVERIFY(!window.GetCurrentFolder().isEmpty());
        QVERIFY2(refusalShown, qPrintable(log.Lines().join('\n')));
        QVERIFY(!player.Playback().Requests().Connection().IsOpen());
        player.ClosePlayer();
    }

    void elapsedText_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("start") << 0.0 << "00:00";
        QTest::newRow("rounds") << 59.6 << "01:00";
        QTest::newRow("past the hour") << 75 * 60 + 3.0 << "75:03";
    }
    void elapsedText() {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(ElapsedText(seconds), text);
    }
};

QTEST_MAIN(PlayerTest)
#include "test_player.moc"
