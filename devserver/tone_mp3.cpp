/*
 * Builds a tone as WAV bytes in memory, then has the external `lame` program turn it into an MP3.
 * MakeToneMp3 writes the bytes from MakeToneWav to a temporary file beside the target, runs the
 * encoder on it through RunProgram, and then removes it whatever status came back.
 */
#include "tone_mp3.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace {

constexpr int kRate = 44100;

// Lowest byte first, as RIFF wants: 44100 (0xAC44) in 4 bytes gives 44 AC 00 00.
void PutLittleEndian(std::string &out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

int RunProgram(const std::vector<std::string> &argv) {
    // These pointers borrow the strings in `argv`, which must stay unchanged until the spawn call
    // returns.
    std::vector<char *> args;
    for (const auto &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 goes to /dev/null, while the child's standard error stays connected.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

std::string MakeToneWav(const std::vector<double> &frequencies, double seconds) {
    const std::uint32_t samples = static_cast<std::uint32_t>(seconds * kRate);
    std::string wav = "RIFF";
    // 36 counts the header bytes after this field: 4 for WAVE, 24 for the fmt chunk, 8 for the
    // data chunk's header. One second has 88200 sample bytes, so 88236 goes here.
    PutLittleEndian(wav, 36 + samples * 2, 4);
    wav += "WAVEfmt ";
    PutLittleEndian(wav, 16, 4);
    PutLittleEndian(wav, 1, 2); // PCM
    PutLittleEndian(wav, 1, 2); // mono
    PutLittleEndian(wav, kRate, 4);
    PutLittleEndian(wav, kRate * 2, 4); // bytes per second
    PutLittleEndian(wav, 2, 2);         // block align
    PutLittleEndian(wav, 16, 2);        // bits
    wav += "data";
    PutLittleEndian(wav, samples * 2, 4);
    const double fade = 0.05 * kRate;
    for (std::uint32_t i = 0; i < samples; ++i) {
        double value = 0;
        for (double f : frequencies)
            value += std::sin(2 * M_PI * f * i / kRate);
        // The mean keeps the sum within -1 to 1; with no frequencies the divisor is 1 and the
        // result is silence.
        value /= std::max<std::size_t>(1, frequencies.size());
        // Ramps over 2205 samples at each end: i = 441 gives 0.2.
        const double envelope = std::min({1.0, i / fade, (samples - i) / fade});
        const auto sample = static_cast<std::int16_t>(value * envelope * 0.6 * 32767);
        PutLittleEndian(wav, static_cast<std::uint16_t>(sample), 2);
    }
    return wav;
}

bool MakeToneMp3(const std::filesystem::path &target, const std::vector<double> &frequencies, double seconds,
                 const Mp3Tags &tags, std::string &error) {
    const std::filesystem::path wav = target.string() + ".wav";
    {
        // The stream lives in its own block so that it is closed, and the file complete, before
        // the encoder opens it.
        std::ofstream out(wav, std::ios::binary);
        out << MakeToneWav(frequencies, seconds);
        if (!out) {
            error = "cannot write " + wav.string();
            return false;
        }
    }
    const int status =
        RunProgram({"lame", "--quiet", "-b", "128", "--add-id3v2", "--tt", tags.title, "--ta", tags.artist,
                    "--tl", tags.album, "--ty", std::to_string(tags.year), wav.string(), target.string()});
    std::error_code ec;
    std::filesystem::remove(wav, ec);
    if (status != 0) {
        error = status < 0 ? "the lame program was not found" : "lame failed for " + target.string();
        return false;
    }
    return true;
}
