#include "xvfb_display.h"

#include <filesystem>
#include <unistd.h>

using namespace std::chrono_literals;

namespace guitest {

namespace {

// Display numbers of our own, far from the usual :0, :1, ... Inside a private process space
// other X servers' lock files name processes we cannot see, so an X server's own search for
// a free number would take theirs for stale: we pick a number nobody's lock or socket names.
constexpr int kFirstDisplay = 100;
constexpr int kDisplayRange = 800;
constexpr int kAttempts = 20;

bool DisplayInUse(int number) {
    const std::string n = std::to_string(number);
    return std::filesystem::exists("/tmp/.X" + n + "-lock") ||
           std::filesystem::exists("/tmp/.X11-unix/X" + n);
}

} // namespace

XvfbDisplay::XvfbDisplay(int width, int height) {
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    int number = kFirstDisplay + int(::getpid() % kDisplayRange);
    for (int attempt = 0; attempt < kAttempts; ++attempt, ++number) {
        if (DisplayInUse(number))
            continue;
        const std::string name = ":" + std::to_string(number);
        // -noreset: by default the server starts over whenever its last client leaves (the
        // readiness probe, a client that ended), refusing connections meanwhile. -r: no key
        // repeats; on a busy machine a typed key can stay down past the repeat delay.
        server_ = std::make_unique<testsupport::ChildProcess>(std::vector<std::string>{
            "Xvfb", name, "-screen", "0", screen, "-nolisten", "tcp", "-wr", "-noreset", "-r"});
        // Ready once a client really gets through; an X server that ends at once lost a race
        // for the number.
        const auto answers = [&] {
            return testsupport::RunProgram({"xdotool", "getdisplaygeometry"}, 5s, {{"DISPLAY", name}})
                       .status == 0;
        };
        testsupport::WaitUntil([&] { return !server_->running() || answers(); }, 15s);
        if (server_->running() && answers()) {
            name_ = name;
            return;
        }
        error = "Xvfb did not start on " + name + ": " + server_->Stderr();
    }
}

} // namespace guitest
