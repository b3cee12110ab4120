#include "relay/sessions/record_removal.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace {

// Filled once before the handler is installed; the handler only reads them, with calls that
// are safe in a signal handler (open, read, close, unlink, raise).
char recordPath[4096];
char recordText[256];
std::size_t recordLength = 0;

void RemoveAndEnd(int signalNumber) {
    const int fd = open(recordPath, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
        char found[sizeof recordText];
        const ssize_t length = read(fd, found, sizeof found);
        close(fd);
        if (length == static_cast<ssize_t>(recordLength) && std::memcmp(found, recordText, recordLength) == 0)
            unlink(recordPath);
    }
    raise(signalNumber); // the default action again (SA_RESETHAND), once this handler returns
}

} // namespace

void RemoveRecordOnTermination(const std::filesystem::path &path, const std::string &text) {
    const std::string name = path.string();
    if (name.size() >= sizeof recordPath || text.size() >= sizeof recordText)
        return;
    std::memcpy(recordPath, name.c_str(), name.size() + 1);
    std::memcpy(recordText, text.data(), text.size());
    recordLength = text.size();
    struct sigaction action {};
    action.sa_handler = RemoveAndEnd;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&action.sa_mask, signalNumber);
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signalNumber, &action, nullptr);
}
