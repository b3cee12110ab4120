// Work beside a large download, as a person does it: Ctrl+D on a 1 GiB file, and while it
// runs the player goes on to its next track, Enter on a folder lists it at once, Enter on a
// text file opens it in the desktop's program and F3 finds a file. The download then ends
// with the server's bytes and the transfer page shows it as finished.
#include "running_sound_server.h"
#include "velmaro_rig.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <thread>

using namespace std::chrono_literals;
using guitest::ScreenWord;
using guitest::VelmaroRig;
namespace fs = std::filesystem;

namespace {

constexpr auto kScreenLimit = 30s;
// The walk prints how long Enter took to list the folder (about 0.25 to 0.75 s on two cores);
// it fails only past this bound, which tells a listing beside the download from one that
// waits for it (tens of seconds) also on a machine loaded by other tests.
constexpr auto kListingLimit = 5000ms;
constexpr auto kShotInterval = 50ms;
constexpr int kSoundPeak = 1000; // of 32767: clearly not silence
constexpr std::uintmax_t kBigFileSize = std::uintmax_t{1} << 30;
const std::string kBigFileName = "Backup.bin";

// A sparse file of `size` bytes with a few distinct blocks spread over it, so that bytes put
// at the wrong offset change its hash; made in a moment and taking little disk.
void MakeSparseFile(const fs::path &path, std::uintmax_t size) {
    {
        std::ofstream create(path, std::ios::binary);
    }
    fs::resize_file(path, size);
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    constexpr int kBlocks = 16;
    for (int block = 0; block < kBlocks; ++block) {
        const std::string marker(4096, static_cast<char>('A' + block));
        out.seekp(static_cast<std::streamoff>(size / kBlocks * block + 1234 * block));
        out.write(marker.data(), static_cast<std::streamsize>(marker.size()));
    }
    out.seekp(static_cast<std::streamoff>(size - 5));
    out.write("last\n", 5);
}

// The loopback of the test's own network carries every byte twice (server to relay, relay to
// client); at this rate a 1 GiB download lasts about a minute, longer than the walk beside it
// also on a loaded machine, and the window's requests queue behind it for at most the latency
// given. Once the walk is through, the loopback is set free and the rest comes at full speed.
bool SlowLoopback() {
    return testsupport::RunProgram({"tc", "qdisc", "replace", "dev", "lo", "root", "tbf", "rate", "300mbit",
                                    "burst", "1mb", "latency", "5ms"},
                                   10s)
               .status == 0;
}

bool FreeLoopback() {
    return testsupport::RunProgram({"tc", "qdisc", "del", "dev", "lo", "root"}, 10s).status == 0;
}

long long MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
        .count();
}

// Presses `key` and takes pictures of the screen until `limit` has passed; then reads them in
// order. The pictures are uncompressed and a moment apart, so that taking them leaves the
// processor to the client being measured. The figure is the time from the key to the end of the
// first picture that shows `word`, or nothing when none within the limit does.
std::optional<long long> MillisecondsUntilShown(VelmaroRig &rig, const std::string &key, const std::string &word,
                                                std::chrono::milliseconds limit) {
    struct Shot {
        fs::path png;
        long long at = 0;
    };
    std::vector<Shot> shots;
    const auto pressed = std::chrono::steady_clock::now();
    rig.desktop().Key(key);
    while (MillisecondsSince(pressed) < limit.count()) {
        const fs::path png = rig.ScratchFolder() / ("listing-" + std::to_string(shots.size()) + ".ppm");
        if (rig.desktop().Screenshot(png))
            shots.push_back({png, MillisecondsSince(pressed)});
        std::this_thread::sleep_for(kShotInterval);
    }
    std::optional<long long> shown;
    for (const auto &shot : shots) {
        if (!shown && guitest::ContainsWord(guitest::ReadScreenWords(shot.png), word))
            shown = shot.at;
        fs::remove(shot.png);
    }
    return shown;
}

// `text` read twice on the screen: in the search box and as a match in the list under it.
bool WaitForSearchMatch(VelmaroRig &rig, const std::string &text) {
    return rig.WaitForScreen(
        [&](const std::vector<ScreenWord> &words) {
            int matches = 0;
            for (const auto &word : words)
                matches += word.text == text ? 1 : 0;
            return matches >= 2;
        },
        kScreenLimit, "search");
}

TEST(TransferWalk, BrowseOpenSearchAndPlayWhileADownloadRuns) {
    testsupport::RunningSoundServer sound;
    ASSERT_TRUE(sound.Started()) << sound.Error();
    VelmaroRig rig;
    if (rig.relayPortTaken)
        GTEST_SKIP() << rig.error;
    ASSERT_TRUE(rig.ok()) << rig.error;
    if (!SlowLoopback())
        GTEST_SKIP() << "the loopback of this network cannot be slowed (tc needs its own network and root)";
    const fs::path home = rig.server().Home("demo");
    const fs::path onServer = home / kBigFileName;
    // Both 1 GiB files go at the end, however the walk ends.
    const fs::path target = rig.ScratchFolder() / "downloads";
    fs::create_directories(target);
    struct RemoveBigFiles {
        fs::path onServer, downloaded;
        ~RemoveBigFiles() {
            std::error_code ignored;
            fs::remove(onServer, ignored);
            fs::remove(downloaded, ignored);
        }
    } removeBigFiles{onServer, target / kBigFileName};
    MakeSparseFile(onServer, kBigFileSize);
    // Room for it beside the demo files: a full account would greet the walk with a warning.
    rig.server().SetAccountKey("demo", "quota_kb", std::to_string(4 * kBigFileSize / 1024));
    rig.server().Restart();
    ASSERT_TRUE(rig.server().ok()) << rig.server().error;

    // The desktop's program for text files notes which file it was given.
    const fs::path program = rig.ScratchFolder() / "viewer.sh";
    const fs::path opened = rig.ScratchFolder() / "opened.txt";
    testsupport::WriteFile(program, "#!/bin/sh\ncp \"$1\" '" + opened.string() + "'\n");
    fs::permissions(program, fs::perms::owner_all);
    auto environment = rig.TextProgramDesktop(program);
    environment["PULSE_SERVER"] = sound.Address();
    auto &client = rig.StartClient({}, environment);
    const auto main = rig.WaitForMainWindow(client.pid(), 40s);
    ASSERT_TRUE(main) << client.Stderr();
    ASSERT_TRUE(rig.SignIn(*main)) << "after sign-in: " << guitest::JoinWords(rig.ReadScreen("signed-in"));

    // Ctrl+D on the big file, into a folder typed into the folder dialog.
    const auto bigFile = rig.WaitForWord(kBigFileName, kScreenLimit);
    ASSERT_TRUE(bigFile) << guitest::JoinWords(rig.ReadScreen("home"));
    rig.desktop().Focus(main->id);
    rig.desktop().Click(bigFile->centerX(), bigFile->centerY());
    rig.desktop().Key("ctrl+d");
    const auto folderDialog = rig.WaitForDialog(client.pid(), *main, kScreenLimit);
    ASSERT_TRUE(folderDialog) << "Ctrl+D showed no folder dialog";
    rig.desktop().Focus(folderDialog->id);
    rig.desktop().Type(target.string());
    const auto downloadStarted = std::chrono::steady_clock::now();
    rig.desktop().Key("Return");
    // The file reaches the target folder only complete: until then the download runs.
    const auto downloadRuns = [&] { return !fs::exists(target / kBigFileName); };

    // The player plays the Music folder and goes on to its second track.
    rig.desktop().Focus(main->id);
    const auto music = rig.WaitForWord("Music", kScreenLimit);
    ASSERT_TRUE(music) << guitest::JoinWords(rig.ReadScreen("home-music"));
    rig.desktop().Click(music->centerX(), music->centerY());
    ASSERT_TRUE(sound.StartRecording());
    rig.desktop().Key("ctrl+s");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return sound.RecordedPeak() > kSoundPeak; }, kScreenLimit))
        << "no sound reached the sink: " << client.Stderr();
    ASSERT_TRUE(rig.WaitForWord("Evening", kScreenLimit))
        << "the player did not reach its second track: " << guitest::JoinWords(rig.ReadScreen("player"));
    const std::size_t afterChange = sound.RecordedBytes();
    EXPECT_TRUE(
        testsupport::WaitUntil([&] { return sound.RecordedPeak(afterChange) > kSoundPeak; }, kScreenLimit))
        << "silence after the track change: " << client.Stderr();
    EXPECT_TRUE(downloadRuns()) << "the download ended before the track change";

    // Enter on another folder lists it at once, beside the download.
    rig.desktop().Raise(main->id);
    rig.desktop().Focus(main->id);
    const auto documents = rig.WaitForWord("Documents", kScreenLimit);
    ASSERT_TRUE(documents) << guitest::JoinWords(rig.ReadScreen("home-documents"));
    rig.desktop().Click(documents->centerX(), documents->centerY());
    const auto listed = MillisecondsUntilShown(rig, "Return", "Welcome.txt", kListingLimit);
    if (listed)
        std::printf("Enter to the folder's listing during the download: %lld ms\n", *listed);
    EXPECT_TRUE(listed) << "Documents was not listed within " << kListingLimit.count() << " ms";
    ASSERT_TRUE(rig.WaitForWord("Welcome.txt", kScreenLimit)) << guitest::JoinWords(rig.ReadScreen("documents"));
    EXPECT_TRUE(downloadRuns()) << "the download ended before the folder was listed";

    // Enter on the text file (the folder's last entry) opens it in the desktop's program.
    rig.desktop().Key("End");
    rig.desktop().Key("Return");
    const std::string original = testsupport::ReadFile(home / "Documents" / "Welcome.txt");
    EXPECT_TRUE(testsupport::WaitUntil([&] { return testsupport::ReadFile(opened) == original; }, kScreenLimit))
        << "the file was not opened: " << client.Stderr();
    EXPECT_TRUE(downloadRuns()) << "the download ended before the file was opened";

    // F3 finds a file.
    rig.desktop().Focus(main->id);
    rig.desktop().Key("F3");
    rig.desktop().Type("Budget.csv");
    rig.desktop().Key("Return");
    EXPECT_TRUE(WaitForSearchMatch(rig, "Budget.csv")) << guitest::JoinWords(rig.ReadScreen("search-result"));
    EXPECT_TRUE(downloadRuns()) << "the download ended before the search found its match";
    EXPECT_TRUE(FreeLoopback());

    // The download finishes with the server's bytes and is finished on the transfer page.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !downloadRuns(); }, 120s))
        << "the download did not finish: " << client.Stderr();
    std::printf("1 GiB download: %lld ms\n", MillisecondsSince(downloadStarted));
    EXPECT_EQ(fs::file_size(target / kBigFileName), kBigFileSize);
    EXPECT_EQ(testsupport::Sha256OfFile(target / kBigFileName), testsupport::Sha256OfFile(onServer));
    rig.desktop().Focus(main->id);
    rig.desktop().Key("ctrl+t");
    EXPECT_TRUE(rig.WaitForWord("Downloaded", kScreenLimit)) << guitest::JoinWords(rig.ReadScreen("transfers"));
    EXPECT_TRUE(client.running());
}

} // namespace
