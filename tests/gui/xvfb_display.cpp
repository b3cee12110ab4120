#include "xvfb_display.h"

using namespace std::chrono_literals;

namespace guitest {

XvfbDisplay::XvfbDisplay(int width, int height) {
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // The display number arrives on standard output, which the child process keeps in a file.
    server_ = std::make_unique<testsupport::ChildProcess>(std::vector<std::string>{
        "Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-wr"});
    std::string number;
    testsupport::WaitUntil(
        [&] {
            const std::string out = server_->Stdout();
            if (out.find('\n') == std::string::npos)
                return !server_->running();
            number = out.substr(0, out.find('\n'));
            return true;
        },
        15s);
    if (number.empty()) {
        error = "Xvfb did not report a display: " + server_->Stderr();
        return;
    }
    name_ = ":" + number;
}

} // namespace guitest
