/*
 * Replaces the running program with a copy of itself started through unshare and bash, passing on
 * its arguments.
 */
#include "process_isolation.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace guitest {

namespace {

// The environment survives the exec, so this variable keeps the restarted copy from restarting
// again.
constexpr const char *kMarker = "QUORIX_GUI_PROCESS_SPACE";

std::vector<std::string> OwnArguments() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    for (std::size_t start = 0; start < all.size();) {
        // Arguments end in NUL bytes, so "prog\0-x\0" gives two entries.
        const std::size_t end = all.find('\0', start);
        arguments.push_back(all.substr(start, end - start));
        start = end == std::string::npos ? all.size() : end + 1;
    }
    return arguments;
}

} // namespace

void RestartInPrivateProcessSpace() {
    if (::geteuid() != 0 || std::getenv(kMarker))
        return;
    // Tried with a harmless command first, because after a successful exec there is no way back to
    // running in place.
    if (std::system("unshare --pid --fork --mount-proc true >/dev/null 2>&1") != 0)
        return;
    ::setenv(kMarker, "1", 1);
    char self[4096] = {};
    if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return;
    std::vector<std::string> arguments = OwnArguments();
    // bash as process 1 reaps the detached processes the client starts; "; exit" keeps it
    // from replacing itself with the program.
    std::vector<std::string> command{"unshare", "--pid", "--fork",          "--mount-proc", "--kill-child",
                                     "bash",    "-c",    "\"$@\"; exit $?", "bash",         self};
    // Argument 0 is left out since self stands in for it; the second "bash" becomes $0, so "$@"
    // starts at self.
    for (std::size_t i = 1; i < arguments.size(); ++i)
        command.push_back(arguments[i]);
    std::vector<char *> argv;
    for (auto &argument : command)
        argv.push_back(argument.data());
    // execvp needs the closing null and returns only on failure.
    argv.push_back(nullptr);
    ::execvp("unshare", argv.data());
}

} // namespace guitest
