#include "core/util/user_relay.h"

#include "core/util/log.h"
#include "core/util/process_services.h"
#include "relay/sessions/relay_record.h"

#include <QElapsedTimer>
#include <QFile>

#include <csignal>
#include <string>
#include <sys/types.h>

namespace {

// A relay looks for the machine's proxies before it listens: a proxy script fetched over
// the network can take seconds.
constexpr qint64 kRelayStartLimitMs = 10000;
constexpr int kRecordPollMs = 20;

// The relay this process started last: while it is still on its way (looking for proxies,
// not yet listening), a sign-in waits for it instead of starting another.
qint64 startedRelay = 0;

std::string RelayExecutable() {
    return QFile::encodeName(RelayProgramPath()).toStdString();
}

std::optional<RelayRecord> RunningRelay() {
    const auto path = RelayRecordPath();
    if (!path)
        return std::nullopt;
    return FindLiveRelay(*path, RelayExecutable());
}

// The relay this process started is still there (ended and zombie ones are not).
bool StartedRelayOnItsWay() {
    return startedRelay > 0 && IsOwnRelayProcess(static_cast<pid_t>(startedRelay), RelayExecutable());
}

bool RecordFolderUsable() {
    if (RelayRecordPath())
        return true;
    // A relay started now would serve nobody: no client could find it, nor stop it.
    Log(QStringLiteral(
        "No private folder for the relay's record ($XDG_RUNTIME_DIR/quorix or /tmp/quorix-UID)"));
    return false;
}

} // namespace

std::optional<int> RunningRelayPort() {
    const auto record = RunningRelay();
    return record ? std::optional<int>(record->port) : std::nullopt;
}

void StartUserRelay() {
    if (RecordFolderUsable() && !RunningRelay() && !LaunchRelay(kUsersRelayPort, &startedRelay))
        startedRelay = 0;
}

std::optional<int> EnsureUserRelay(const std::function<bool(int ms)> &pause) {
    if (!RecordFolderUsable())
        return std::nullopt;
    if (const auto port = RunningRelayPort())
        return port;
    if (!StartedRelayOnItsWay() && !LaunchRelay(kUsersRelayPort, &startedRelay)) {
        startedRelay = 0;
        return std::nullopt;
    }
    QElapsedTimer elapsed;
    elapsed.start();
    // Another client may have started one at the same moment: whichever relay writes the
    // record serves, and the other ends.
    for (;;) {
        if (const auto port = RunningRelayPort())
            return port;
        if (elapsed.elapsed() >= kRelayStartLimitMs || !StartedRelayOnItsWay() || !pause(kRecordPollMs))
            break;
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
