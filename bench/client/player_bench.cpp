// The player: from Stream to the first sound at the sink, set against the stream request's
// own round trip in the same run (a token from the server, then the relay's answer to the
// stream's HTTP request up to its first audio bytes), with the target of at most 1.5 s over
// it; and the client's CPU while a 128 kbit/s stream plays, against the target of 5 % of one
// core.
//
// Runs against the reference server and the relay it starts itself, and a PulseAudio server
// with a null sink of its own:
//   bench_client_player [starts, default 5] [seconds of playing for the CPU, default 15]
#include "core/player/player_playback.h"
#include "core/player/playlist.h"
#include "core/player/stream_commands.h"
#include "core/session/storage_session.h"
#include "core/util/tables.h"
#include "event_loop_timing.h"
#include "gui/player/player_window.h"
#include "running_sound_server.h"
#include "storage_fixture.h"
#include "tone_mp3.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int kSoundPeak = 1000;
constexpr double kTargetOverRoundTripMs = 1500;
constexpr double kCpuTargetPercent = 5.0;

// A token, then the relay's answer to the stream request up to its first audio bytes.
double StreamRoundTripMs(StorageSession &session, int relayPort, const QString &path) {
    QElapsedTimer timer;
    timer.start();
    const QString token = RequestStreamToken(session, path);
    testsupport::TcpClient client(relayPort);
    client.Send("GET /" + token.toStdString() + " HTTP/1.0\r\n\r\n");
    std::string answer;
    while (answer.find("\r\n\r\n") == std::string::npos || answer.size() <= answer.find("\r\n\r\n") + 4) {
        const std::string more = client.ReadSome(std::chrono::seconds(10));
        if (more.empty())
            return -1;
        answer += more;
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    client.Close();
    KillStream(session, token);
    return ms;
}

} // namespace

int main(int argc, char **argv) {
    const int starts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int cpuSeconds = argc > 2 ? std::max(3, std::atoi(argv[2])) : 15;
    testsupport::RunningSoundServer sound;
    if (!sound.Started()) {
        std::fprintf(stderr, "%s\n", sound.Error().c_str());
        return 1;
    }
    qputenv("PULSE_SERVER", QByteArray::fromStdString(sound.Address()));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QUORIX_BIN_DIR", QUORIX_BIN_DIR);
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("quorix.debug=false\nquorix.info=false"));
    SetProgramFolderOverride(QStringLiteral(QUORIX_SOURCE_DIR));
    ReloadTables();

    StorageFixture fixture;
    if (!fixture.Started()) {
        std::fprintf(stderr, "%s\n", qPrintable(fixture.Error()));
        return 1;
    }
    const std::filesystem::path track = fixture.Root().toStdString() + "/demo/Bench/Thirty.mp3";
    std::filesystem::create_directories(track.parent_path());
    std::string error;
    if (!MakeToneMp3(track, {440.0, 660.0}, 30.0, Mp3Tags{"Thirty", "Bench", "Bench", 2026}, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    StorageSession session(fixture.RelayPort());
    if (!session.Login(QStringLiteral("demo"), QStringLiteral("demo-pass"))) {
        std::fprintf(stderr, "cannot sign in\n");
        return 1;
    }
    const QString path = session.GetCurrentFolder() + QStringLiteral("/Bench/Thirty.mp3");
    TfrmPlayer player(session);
    sound.StartRecording();

    std::vector<double> roundTrips;
    std::vector<double> firstSounds;
    for (int i = 0; i < starts; ++i) {
        roundTrips.push_back(StreamRoundTripMs(session, fixture.RelayPort(), path));
        TZpPlaylist playlist;
        playlist.AddItem({path, {}, QStringLiteral("Thirty"), {}, {}, 0, false});
        RunEvents(300); // what the sink still held has passed
        const std::size_t from = sound.RecordedBytes();
        QElapsedTimer timer;
        timer.start();
        player.HandOver(playlist, true);
        if (!RunEventsUntil([&] { return sound.RecordedPeak(from) > kSoundPeak; }, 20000)) {
            std::fprintf(stderr, "no sound reached the sink\n");
            return 1;
        }
        firstSounds.push_back(double(timer.nsecsElapsed()) / 1e6);
        player.Playback().Stop();
    }
    const double roundTrip = Median(roundTrips);
    const double firstSound = Median(firstSounds);
    std::printf("stream request round trip (token + relay to first audio bytes): median %.0f ms\n",
                roundTrip);
    std::printf("Stream to first sound at the sink:                         median %.0f ms\n", firstSound);
    std::printf("  over the round trip: %.0f ms (target at most %.0f ms), ratio %.2f\n",
                firstSound - roundTrip, kTargetOverRoundTripMs, firstSound / roundTrip);

    TZpPlaylist playlist;
    playlist.AddItem({path, {}, QStringLiteral("Thirty"), {}, {}, 0, false});
    player.HandOver(playlist, true);
    RunEventsUntil([&] { return player.Playback().State() == PlayerPlayback::Playing; }, 20000);
    RunEvents(2000);
    const double cpuBefore = ProcessCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    RunEvents(cpuSeconds * 1000);
    const double cpuPercent = (ProcessCpuSeconds() - cpuBefore) / (double(wall.nsecsElapsed()) / 1e9) * 100.0;
    std::printf("client CPU while a 128 kbit/s stream plays: %.2f %% of one core (target below %.0f %%)\n",
                cpuPercent, kCpuTargetPercent);
    player.ClosePlayer();
    return 0;
}
