#include "core/files/edit_monitor.h"

#include "core/files/edit_monitors.h"
#include "core/files/file_in_use.h"
#include "core/session/storage_session.h"
#include "core/util/log.h"
#include "core/util/message_box.h"
#include "core/util/shutdown_flag.h"
#include "core/util/tables.h"
#include "core/util/text_format.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The program is asked about once a second; a save waits a second so the program can finish
// writing.
constexpr std::chrono::milliseconds kPoll(1000);
// Where the copy's folder reports its events, a change, a removal and the program's end wake
// the monitor at once; it then only looks on its own this often.
constexpr std::chrono::milliseconds kQuietPoll(10000);
constexpr std::chrono::milliseconds kSavePause(1000);

std::atomic<int> &Constructed() {
    static std::atomic<int> count{0};
    return count;
}

} // namespace

FileStamp FileStamp::Of(const QString &path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return {true, qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec, quint64(info.st_ino),
            qint64(info.st_size)};
}

TAppMonitorThread::TAppMonitorThread(EditMonitors &owner, std::unique_ptr<LaunchedProgram> program,
                                     QString localPath, QString remotePath)
    : owner_(owner), program_(std::move(program)), localPath_(std::move(localPath)),
      remotePath_(std::move(remotePath)), stopFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      folderEventsFd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)),
      alive_(std::make_shared<std::atomic<bool>>(true)) {
    const QByteArray folder = QFile::encodeName(QFileInfo(localPath_).absolutePath());
    const int epoll = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event stop{EPOLLIN, {}};
    epoll_event events{EPOLLIN, {}};
    if (stopFd_ >= 0 && folderEventsFd_ >= 0 && epoll >= 0 &&
        ::inotify_add_watch(folderEventsFd_, folder.constData(),
                            IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                IN_MOVED_TO) >= 0 &&
        ::epoll_ctl(epoll, EPOLL_CTL_ADD, stopFd_, &stop) == 0 &&
        ::epoll_ctl(epoll, EPOLL_CTL_ADD, folderEventsFd_, &events) == 0)
        wakeFd_ = epoll;
    else if (epoll >= 0)
        ::close(epoll);
    Log(QStringLiteral("thread create: %1").arg(++Constructed()));
}

TAppMonitorThread::~TAppMonitorThread() {
    RequestStop();
    wait();
    *alive_ = false;
    ReleaseDescriptors();
    Log(QStringLiteral("thread destroy: %1").arg(--Constructed()));
}

int TAppMonitorThread::MonitorCount() {
    return Constructed();
}

void TAppMonitorThread::ReleaseDescriptors() {
    std::lock_guard lock(stopFdMutex_);
    for (int *fd : {&wakeFd_, &folderEventsFd_, &stopFd_}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    program_.reset();
}

void TAppMonitorThread::RequestStop() {
    stop_ = true;
    std::lock_guard lock(stopFdMutex_);
    if (stopFd_ >= 0) {
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t written = ::write(stopFd_, &one, sizeof one);
    }
    if (waitingStep_)
        waitingStep_->Drop();
}

bool TAppMonitorThread::Stopping() const {
    return stop_ || ShutdownFlag();
}

bool TAppMonitorThread::Pause(std::chrono::milliseconds duration) {
    if (Stopping())
        return false;
    pollfd stop{stopFd_, POLLIN, 0};
    ::poll(&stop, stopFd_ >= 0 ? 1 : 0, int(duration.count()));
    return !Stopping();
}

void TAppMonitorThread::DrainFileEvents() {
    if (folderEventsFd_ < 0)
        return;
    alignas(inotify_event) char buffer[4096];
    while (::read(folderEventsFd_, buffer, sizeof buffer) > 0) {
    }
}

bool TAppMonitorThread::WaitForProgram(std::chrono::milliseconds limit) {
    const bool ended = program_->WaitForEnd(limit, wakeFd_ >= 0 ? wakeFd_ : stopFd_);
    DrainFileEvents();
    return ended;
}

bool TAppMonitorThread::WaitForFileEvent(std::chrono::milliseconds limit) {
    if (wakeFd_ < 0)
        return Pause(limit);
    if (Stopping())
        return false;
    pollfd wake{wakeFd_, POLLIN, 0};
    ::poll(&wake, 1, int(limit.count()));
    DrainFileEvents();
    return !Stopping();
}

// The step runs on the main thread once no request is in flight; the thread waits for it but
// gives up as soon as it is told to stop (RequestStop drops the step), and a step that runs
// after that does nothing.
bool TAppMonitorThread::RunStep(std::function<void()> step) {
    if (Stopping())
        return false;
    const std::shared_ptr<IdleStep> posted =
        owner_.Session().RunWhenIdle([alive = alive_, step = std::move(step)] {
            if (*alive && !ShutdownFlag())
                step();
        });
    {
        std::lock_guard lock(stopFdMutex_);
        waitingStep_ = posted;
    }
    if (Stopping()) // told to stop before RequestStop could see the step
        posted->Drop();
    const IdleStep::State state = posted->Wait();
    {
        std::lock_guard lock(stopFdMutex_);
        waitingStep_.reset();
    }
    return state == IdleStep::State::Done && !Stopping();
}

void TAppMonitorThread::SetLastStamp(const FileStamp &stamp) {
    std::lock_guard lock(stampMutex_);
    lastStamp_ = stamp;
}

void TAppMonitorThread::UpdateFileAge() {
    const FileStamp now = FileStamp::Of(localPath_);
    std::lock_guard lock(stampMutex_);
    startedAbsent_ = !now.exists;
    lastStamp_ = now;
}

void TAppMonitorThread::SavedByPendingPass() {
    UpdateFileAge();
    SaveConfirmed = false;
    InQueue = false;
    resting_ = State::Watching;
}

bool TAppMonitorThread::FileChanged(const FileStamp &now) const {
    std::lock_guard lock(stampMutex_);
    return !startedAbsent_ && now.exists && now != lastStamp_;
}

void TAppMonitorThread::run() {
    Watch();
    ReleaseDescriptors();
    state_ = State::Ended;
}

void TAppMonitorThread::Watch() {
    UpdateFileAge();
    const Clock::time_point started = Clock::now();
    bool programEnded = false;
    bool handedOff = false;
    Clock::time_point lastActivity = started;
    Clock::time_point lastOpenCheck = started;
    std::optional<Clock::time_point> missingSince;
    for (;;) {
        if (Stopping())
            return;
        // Editors that save by a rename, or remove the file for a moment, leave it missing
        // for a while: only a file still missing a poll later (two polls in a row) has gone.
        if (FileStamp::Of(localPath_).exists)
            missingSince.reset();
        else if (!missingSince)
            missingSince = Clock::now();
        else if (Clock::now() - *missingSince >= kPoll)
            break;
        // A missing file and a handed-off program are judged by the clock and by /proc,
        // which send no events.
        const auto wait = wakeFd_ < 0 || missingSince || handedOff ? kPoll : kQuietPoll;
        if (!programEnded) {
            programEnded = WaitForProgram(wait);
            if (programEnded) {
                handedOff = Clock::now() - started < owner_.HandoffWindow();
                lastActivity = Clock::now();
                if (handedOff)
                    Log(QStringLiteral("The program of \"%1\" ended at once; watching the file while it is "
                                       "open or changes")
                            .arg(localPath_));
            }
        } else if (!WaitForFileEvent(wait)) {
            return;
        }
        if (Stopping())
            return;

        const FileStamp now = FileStamp::Of(localPath_);
        const bool changed = FileChanged(now);
        bool watchEnds = false;
        if (programEnded && now.exists) {
            if (handedOff && changed)
                lastActivity = Clock::now();
            // Reading every process's open files is dear: once a poll at most.
            if (handedOff && Clock::now() - lastOpenCheck >= kPoll) {
                lastOpenCheck = Clock::now();
                if (OpenByAnyProcess(localPath_))
                    lastActivity = lastOpenCheck;
            }
            watchEnds = !handedOff || Clock::now() - lastActivity >= owner_.HandoffQuietLimit();
        }
        if (changed || (watchEnds && DoForceSave())) {
            if (!SaveCycle(changed))
                return;
        }
        if (watchEnds)
            break;
    }
    Finish();
}

bool TAppMonitorThread::SaveCycle(bool changed) {
    if (changed) {
        state_ = State::Asking;
        if (!RunStep([this] { owner_.AskSave(*this); }))
            return false;
    } else {
        SaveConfirmed = true; // the forced save once the program has ended
    }
    if (!SaveConfirmed) {
        // No: this change is dropped, the next one asks again.
        SetLastStamp(FileStamp::Of(localPath_));
        Asked = false;
        state_ = resting_.load();
        return true;
    }
    state_ = State::Saving;
    const bool forced = !changed;
    if (!Pause(kSavePause) || !RunStep([this, forced] { owner_.SaveBack(*this, forced); }))
        return false;
    if (SaveFailed) {
        StatusText =
            RefusedForSpace
                ? FormatText(GetText(QStringLiteral("savewaitsforroom")), {QFileInfo(localPath_).fileName()})
                : FormatMessage(GetMessageText(QStringLiteral("notnow")), QFileInfo(localPath_).fileName());
        Log(QStringLiteral("DoForceSave := true;"));
        resting_ = State::ForcePending;
        if (Asked && !RefusedForSpace && !RunStep([this] { owner_.ShowNotNow(*this); }))
            return false;
    } else {
        SaveConfirmed = false;
        Log(QStringLiteral("DoForceSave := false;"));
        resting_ = State::Watching;
    }
    SetLastStamp(savedStamp_.exists ? savedStamp_ : FileStamp::Of(localPath_));
    if (!RunStep([this] { owner_.ShowStatus(*this); }))
        return false;
    Asked = false;
    state_ = resting_.load();
    return true;
}

void TAppMonitorThread::Finish() {
    if (!RunStep([this] { owner_.ReleaseFileLock(*this); }))
        return;
    if (!RunStep([this] { owner_.UnregisterActive(); }))
        return;
    RunStep([this] { owner_.Finish(*this); });
}
