#include "relay/sessions/relay_record.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxRecordBytes = 256;
constexpr auto kLockWait = std::chrono::seconds(5);
constexpr auto kLockRetry = std::chrono::milliseconds(20);

std::optional<long long> NumberAfter(std::string_view text, std::string_view key) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        if (line.substr(0, key.size()) == key) {
            const std::string_view digits = line.substr(key.size());
            long long value = 0;
            const auto [last, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
            if (error == std::errc() && last == digits.data() + digits.size() && !digits.empty())
                return value;
            return std::nullopt;
        }
        at = end + 1;
    }
    return std::nullopt;
}

// A folder that only this user can enter: made when missing, refused when it is a link,
// someone else's, or open to others.
bool PrivateFolder(const fs::path &folder) {
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    return lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
           (info.st_mode & 077) == 0;
}

std::string LinkTarget(const std::string &link) {
    char target[4096];
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

} // namespace

std::string RelayRecordText(const RelayRecord &record) {
    return "port=" + std::to_string(record.port) + "\npid=" + std::to_string(record.pid) + "\n";
}

std::optional<RelayRecord> ParseRelayRecord(std::string_view text) {
    const auto port = NumberAfter(text, "port=");
    const auto pid = NumberAfter(text, "pid=");
    if (!port || !pid || *port < 1 || *port > 65535 || *pid < 1 || *pid > 0x7FFFFFFF)
        return std::nullopt;
    return RelayRecord{static_cast<int>(*port), static_cast<pid_t>(*pid)};
}

std::optional<std::string> ProcessEnvironmentValue(const std::string &name) {
    const char *value = std::getenv(name.c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
}

std::optional<fs::path> RelayRecordFolder(const EnvironmentValue &environment) {
    const std::optional<std::string> runtime = environment("XDG_RUNTIME_DIR");
    fs::path folder;
    if (runtime && !runtime->empty() && fs::path(*runtime).is_absolute())
        folder = fs::path(*runtime) / "quorix";
    else
        // No login session's runtime folder (su, cron, a bare container): a folder of the
        // user's in /tmp, where anybody may have made it first, so PrivateFolder's checks
        // decide whether it can be trusted, as they do for the other.
        folder = "/tmp/quorix-" + std::to_string(getuid());
    if (!PrivateFolder(folder))
        return std::nullopt;
    return folder;
}

std::optional<fs::path> RelayRecordPath(const EnvironmentValue &environment) {
    const auto folder = RelayRecordFolder(environment);
    if (!folder)
        return std::nullopt;
    const std::string net = NetworkNamespaceOf();
    return *folder / (net.empty() ? std::string("relay") : "relay-" + net);
}

std::string NetworkNamespaceOf(const std::string &process) {
    // "net:[4026531840]"
    const std::string target = LinkTarget("/proc/" + process + "/ns/net");
    const std::size_t open = target.find('['), close = target.rfind(']');
    if (open == std::string::npos || close == std::string::npos || close <= open + 1)
        return {};
    return target.substr(open + 1, close - open - 1);
}

std::optional<RelayRecord> ReadRelayRecord(const fs::path &path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    char text[kMaxRecordBytes];
    const ssize_t length = read(fd, text, sizeof text);
    close(fd);
    if (length <= 0)
        return std::nullopt;
    return ParseRelayRecord(std::string_view(text, static_cast<std::size_t>(length)));
}

bool WriteRelayRecord(const fs::path &path, const RelayRecord &record) {
    std::string temporary = path.string() + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC); // mode 0600
    if (fd < 0)
        return false;
    const std::string text = RelayRecordText(record);
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (close(fd) != 0 || !written || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool IsOwnRelayProcess(pid_t pid, const fs::path &executable) {
    if (pid <= 0)
        return false;
    const std::string process = std::to_string(pid);
    const std::string proc = "/proc/" + process;
    struct stat info {};
    if (stat(proc.c_str(), &info) != 0 || info.st_uid != getuid())
        return false;
    // A zombie has no executable any more; an upgraded program shows its old file as deleted.
    std::string running = LinkTarget(proc + "/exe");
    constexpr std::string_view kDeleted = " (deleted)";
    if (running.size() > kDeleted.size() &&
        running.compare(running.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
        running.resize(running.size() - kDeleted.size());
    std::error_code error;
    const fs::path wanted = fs::weakly_canonical(executable, error);
    if (running.empty() || error || fs::path(running) != wanted)
        return false;
    const std::string ours = NetworkNamespaceOf();
    return !ours.empty() && NetworkNamespaceOf(process) == ours;
}

std::optional<RelayRecord> FindLiveRelay(const fs::path &path, const fs::path &executable) {
    const auto record = ReadRelayRecord(path);
    if (!record || !IsOwnRelayProcess(record->pid, executable))
        return std::nullopt;
    return record;
}

RelayRecordLock::RelayRecordLock(const fs::path &recordPath) {
    const std::string lockPath = recordPath.string() + ".lock";
    fd_ = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0)
        return;
    const auto end = std::chrono::steady_clock::now() + kLockWait;
    while (!(held_ = flock(fd_, LOCK_EX | LOCK_NB) == 0) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(kLockRetry);
}

RelayRecordLock::~RelayRecordLock() {
    if (fd_ >= 0)
        close(fd_); // releases the lock
}
