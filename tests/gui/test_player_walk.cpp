// The player as a person meets it: select the demo account's Music folder, press Ctrl+S,
// hear it (the null sink of a sound server of the test's own receives sound) and read the
// first track's title from its tags in the player window.
#include "running_sound_server.h"
#include "velmaro_rig.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using guitest::ScreenWindow;
using guitest::VelmaroRig;

namespace {

constexpr auto kScreenLimit = 30s;
constexpr int kSoundPeak = 1000; // of 32767: clearly not silence

TEST(PlayerWalk, MusicFolderPlaysWithItsTitle) {
    testsupport::RunningSoundServer sound;
    ASSERT_TRUE(sound.Started()) << sound.Error();
    VelmaroRig rig;
    if (rig.relayPortTaken)
        GTEST_SKIP() << rig.error;
    ASSERT_TRUE(rig.ok()) << rig.error;
    auto &client = rig.StartClient({}, {{"PULSE_SERVER", sound.Address()}});
    const auto main = rig.WaitForMainWindow(client.pid(), 40s);
    ASSERT_TRUE(main) << client.Stderr();
    ASSERT_TRUE(rig.SignIn(*main)) << "after sign-in: " << guitest::JoinWords(rig.ReadScreen("signed-in"));

    const auto music = rig.WaitForWord("Music", kScreenLimit);
    ASSERT_TRUE(music) << guitest::JoinWords(rig.ReadScreen("home"));
    rig.desktop().Focus(main->id);
    rig.desktop().Click(music->centerX(), music->centerY());
    ASSERT_TRUE(sound.StartRecording());
    const auto pressed = std::chrono::steady_clock::now();
    rig.desktop().Key("ctrl+s");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return sound.RecordedPeak() > kSoundPeak; }, kScreenLimit))
        << "no sound reached the sink: " << client.Stderr();
    const auto firstSound = std::chrono::steady_clock::now() - pressed;
    std::printf(
        "Ctrl+S to sound at the sink: %lld ms\n",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(firstSound).count()));

    // The player window shows "Demo Ensemble - Morning Tone" from the track's tags.
    EXPECT_TRUE(rig.WaitForWord("Morning", kScreenLimit)) << guitest::JoinWords(rig.ReadScreen("player"));
    EXPECT_TRUE(rig.WaitForWord("Ensemble", 5s)) << guitest::JoinWords(rig.ReadScreen("player-artist"));
    EXPECT_TRUE(client.running());
}

} // namespace
