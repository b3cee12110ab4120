/*
 * Runs a private PulseAudio daemon whose null sink discards what is played while its monitor can
 * be recorded, so sound can be measured without hardware. The constructor waits for the daemon's
 * socket and sets error_ if it does not appear. StartRecording() attaches a recorder through that
 * socket, and the two Recorded methods reread the recorder's growing standard output.
 */
#include "running_sound_server.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace testsupport {

namespace {

std::map<std::string, std::string> PrivateEnvironment(const std::filesystem::path &dir) {
    return {{"HOME", dir.string()}, {"XDG_RUNTIME_DIR", (dir / "run").string()}};
}

} // namespace

RunningSoundServer::RunningSoundServer() {
    const std::optional<std::string> pulseaudio = FindProgram("pulseaudio");
    if (!pulseaudio) {
        error_ = "pulseaudio is not installed";
        return;
    }
    const std::filesystem::path run = dir_.path() / "run";
    std::filesystem::create_directories(run);
    ::chmod(run.c_str(), 0700);
    // Address() builds this same path, so the two must change together.
    const std::filesystem::path socket = dir_.path() / "native";
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{*pulseaudio, "-n", "--daemonize=no", "--exit-idle-time=-1",
                                 "--use-pid-file=no", "--log-target=stderr", "-L",
                                 "module-native-protocol-unix auth-anonymous=1 socket=" + socket.string(),
                                 "-L", "module-null-sink sink_name=null"},
        PrivateEnvironment(dir_.path()));
    if (!WaitUntil([&] { return std::filesystem::exists(socket); }, std::chrono::seconds(15)))
        error_ = "pulseaudio did not start: " + server_->Stderr();
}

std::string RunningSoundServer::Address() const {
    return "unix:" + (dir_.path() / "native").string();
}

bool RunningSoundServer::StartRecording() {
    const std::optional<std::string> parec = FindProgram("parec");
    if (!parec || !Started())
        return false;
    recorder_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{*parec, "--server=" + Address(), "-d", "null.monitor", "--raw",
                                 "--format=s16le", "--rate=44100", "--channels=2", "--latency-msec=50"},
        PrivateEnvironment(dir_.path()));
    return true;
}

int RunningSoundServer::RecordedPeak(std::size_t from) const {
    if (!recorder_)
        return 0;
    const std::string bytes = recorder_->Stdout();
    int peak = 0;
    // Clearing the lowest bit moves an odd offset back to the start of its sample, so 5 becomes 4.
    // A half-written sample at the end is left out.
    for (std::size_t i = from & ~std::size_t{1}; i + 1 < bytes.size(); i += 2) {
        // Going through uint8_t keeps a low byte of 0x80 or more from spreading its sign over the
        // high byte; the bytes 00 80 give -32768.
        const auto sample = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                      (static_cast<std::uint8_t>(bytes[i + 1]) << 8));
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    }
    return peak;
}

std::size_t RunningSoundServer::RecordedBytes() const {
    return recorder_ ? recorder_->Stdout().size() : 0;
}

} // namespace testsupport
