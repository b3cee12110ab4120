/*
 * Starts an Xvfb server whose printed display number becomes the name that tests connect to, and
 * separately picks a name that has no server.
 */
#include "virtual_display.h"

#include <filesystem>

using namespace std::chrono_literals;

namespace relaytest {

VirtualDisplay::VirtualDisplay() {
    if (!testsupport::FindProgram("Xvfb"))
        return;
    // Xvfb picks a free display and writes its number to the given descriptor.
    server_ = std::make_unique<testsupport::ChildProcess>(std::vector<std::string>{
        "Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-noreset", "-r", "-screen", "0", "800x600x24"});
    // The newline ends the number, so a half-written one is not taken: "99\n" gives ":99".
    if (!testsupport::WaitUntil([&] { return server_->Stdout().find('\n') != std::string::npos; }, 20s))
        return;
    const std::string number = server_->Stdout().substr(0, server_->Stdout().find('\n'));
    if (!number.empty())
        name_ = ":" + number;
}

std::string UnusedDisplayName() {
    int number = 4711;
    // Either a socket or a lock file marks a number as taken; with only 4711 in use the result is
    // ":4712".
    while (number < 6000 && (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)) ||
                             std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock")))
        ++number;
    return ":" + std::to_string(number);
}

} // namespace relaytest
