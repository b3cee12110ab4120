/*
 * Starts a program as a child process, lets callers wait for its end and has its exit status
 * collected. Start spawns the child and wraps its process id; WaitForEnd sleeps on a process
 * descriptor, or checks in short steps where there is none. Both it and the destructor learn of
 * the end through ReapIfEnded, which records it under mutex_, so waiters on several threads agree.
 */
#include "core/launch/launched_program.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

constexpr std::chrono::milliseconds kWaitStep(10);

// Owns the spawn settings so every return path releases them.
struct SpawnSettings {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;

    SpawnSettings() {
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        posix_spawnattr_init(&attributes);
        sigset_t all;
        sigset_t none;
        sigfillset(&all);
        sigemptyset(&none);
        // The program gets default signal handling and an empty mask, whatever ours are.
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setsigmask(&attributes, &none);
        // The signal defaults and the mask set above take effect only with their flags.
        posix_spawnattr_setflags(&attributes,
                                 POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);
    }
    ~SpawnSettings() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

} // namespace

std::unique_ptr<LaunchedProgram> LaunchedProgram::Start(const QStringList &argv, QString *error) {
    if (argv.isEmpty()) {
        *error = QStringLiteral("no program");
        return nullptr;
    }
    // Owns the bytes that pointers borrows, so it has to stay alive and unchanged until
    // posix_spawn returns.
    std::vector<QByteArray> encoded;
    for (const QString &argument : argv)
        encoded.push_back(QFile::encodeName(argument));
    std::vector<char *> pointers;
    for (QByteArray &argument : encoded)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    SpawnSettings settings;
    pid_t pid = -1;
    // Takes the path as it is, without a search on PATH, and returns the error number instead of
    // setting errno.
    const int result =
        posix_spawn(&pid, pointers[0], &settings.actions, &settings.attributes, pointers.data(), environ);
    if (result != 0) {
        *error = QString::fromLocal8Bit(std::strerror(result));
        return nullptr;
    }
    return std::unique_ptr<LaunchedProgram>(new LaunchedProgram(pid));
}

LaunchedProgram::LaunchedProgram(pid_t pid) : pid_(pid) {
#ifdef SYS_pidfd_open
    // Our own child, not reaped yet: the number cannot name another process.
    pidFd_ = int(::syscall(SYS_pidfd_open, pid, 0));
#endif
}

LaunchedProgram::~LaunchedProgram() {
    std::lock_guard lock(mutex_);
    if (pidFd_ >= 0)
        ::close(pidFd_);
    if (ReapIfEnded())
        return;
    // Still running: someone has to collect its exit status when it ends, or it lingers as a zombie.
    std::thread([pid = pid_] { waitpid(pid, nullptr, 0); }).detach();
}

bool LaunchedProgram::ReapIfEnded() {
    if (!ended_) {
        // waitpid gives 0 while the program runs and its id once it has ended; ECHILD means there
        // is no such child left to collect. After that ended_ stops further calls, since the id
        // may by then belong to another process.
        const pid_t result = waitpid(pid_, nullptr, WNOHANG);
        ended_ = result == pid_ || (result < 0 && errno == ECHILD);
    }
    return ended_;
}

bool LaunchedProgram::WaitForEnd(std::chrono::milliseconds limit, int wakeFd) {
    if (pidFd_ >= 0) {
        {
            std::lock_guard lock(mutex_);
            if (ReapIfEnded())
                return true;
        }
        // The lock is not held while sleeping, so other threads can check meanwhile.
        pollfd fds[2] = {{pidFd_, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        ::poll(fds, wakeFd >= 0 ? 2 : 1, int(limit.count()));
        std::lock_guard lock(mutex_);
        return ReapIfEnded();
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (ReapIfEnded())
                return true;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        // The last sleep is cut to the time left: a limit of 25 ms sleeps about 10, 10 and 5 ms.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kWaitStep, deadline - now));
    }
}
