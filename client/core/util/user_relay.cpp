#include "core/util/user_relay.h"

#include "core/util/log.h"
#include "core/util/process_services.h"
#include "relay/relay_record.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <csignal>
#include <sys/types.h>

namespace {

// A relay looks for the machine's proxies before it listens: a proxy script fetched over
// the network can take seconds.
constexpr qint64 kRelayStartLimitMs = 10000;
constexpr int kRecordPollMs = 20;

std::optional<RelayRecord> RunningRelay() {
    const auto path = RelayRecordPath();
    if (!path)
        return std::nullopt;
    return FindLiveRelay(*path, QFile::encodeName(RelayProgramPath()).toStdString());
}

// Gone, or a zombie nobody has reaped yet (the started relay is not this process's child).
bool ProcessEnded(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || close + 2 >= line.size() || line.at(close + 2) == 'Z';
}

} // namespace

std::optional<int> RunningRelayPort() {
    const auto record = RunningRelay();
    return record ? std::optional<int>(record->port) : std::nullopt;
}

void StartUserRelay() {
    if (!RunningRelay())
        LaunchRelay(kUsersRelayPort);
}

std::optional<int> EnsureUserRelay() {
    if (const auto port = RunningRelayPort())
        return port;
    qint64 pid = 0;
    if (!LaunchRelay(kUsersRelayPort, &pid))
        return std::nullopt;
    QElapsedTimer elapsed;
    elapsed.start();
    // Another client may have started one at the same moment: whichever relay writes the
    // record serves, and the other ends.
    for (;;) {
        if (const auto port = RunningRelayPort())
            return port;
        if (elapsed.elapsed() >= kRelayStartLimitMs || ProcessEnded(pid))
            break;
        QEventLoop pause;
        QTimer::singleShot(kRecordPollMs, &pause, &QEventLoop::quit);
        pause.exec(QEventLoop::ExcludeUserInputEvents);
    }
    const auto port = RunningRelayPort();
    if (!port)
        Log(QStringLiteral("The relay started did not report its port"));
    return port;
}

bool StopUserRelay() {
    const auto record = RunningRelay();
    return record && ::kill(record->pid, SIGTERM) == 0;
}

void StopUserRelayIfLastWindow() {
    if (IsLastInstanceInThisNetwork())
        StopUserRelay();
}
