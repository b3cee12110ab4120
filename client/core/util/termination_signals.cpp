/*
 * Turns SIGTERM and SIGHUP into a Qt signal. The handler writes the signal number as one byte into
 * a socket pair, and a notifier in the event loop reads it at the other end and emits.
 */
#include "core/util/termination_signals.h"

#include "core/util/log.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Global because a signal handler receives nothing but the number; -1 marks no open pair.
int pipeEnds[2] = {-1, -1};

void OnSignal(int signalNumber) {
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // write may be called in a signal handler, whereas logging or emitting there could deadlock.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[0], &byte, 1);
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipeEnds) != 0) {
        Log(QStringLiteral("No termination signal handling: socketpair failed"));
        return;
    }
    ::fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
    ::fcntl(pipeEnds[1], F_SETFL, O_NONBLOCK);
    notifier_ = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::OnReadable);
    // Installed last, once the sockets and the notifier can take a byte.
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    if (pipeEnds[0] < 0)
        return;
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGHUP, SIG_DFL);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void TerminationSignals::OnReadable() {
    unsigned char byte = 0;
    // Empties the socket and stops when nothing is left; on a blocking socket the last read would
    // hang the event loop.
    while (::read(pipeEnds[1], &byte, 1) == 1)
        emit terminationRequested(byte);
}
