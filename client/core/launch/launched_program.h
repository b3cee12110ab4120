#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <mutex>

#include <sys/types.h>

// A program started for a file: waitable from any thread (an edit monitor waits on its own), and
// dropping it leaves the program running, since the user may still be working in it.
class LaunchedProgram {
public:
    // Starts argv[0], an absolute path, with the other items as its arguments; no shell, no handles of
    // ours, a session of its own. Nothing, with the reason in `error`, when it cannot start.
    static std::unique_ptr<LaunchedProgram> Start(const QStringList &argv, QString *error);
    ~LaunchedProgram();
    LaunchedProgram(const LaunchedProgram &) = delete;
    LaunchedProgram &operator=(const LaunchedProgram &) = delete;

    qint64 ProcessId() const { return pid_; }
    // Whether the program has ended, waiting up to `limit` for it to end. A readable
    // `wakeFd` (an eventfd of the waiter's) ends the wait early.
    bool WaitForEnd(std::chrono::milliseconds limit, int wakeFd = -1);

private:
    explicit LaunchedProgram(pid_t pid);
    bool ReapIfEnded(); // with mutex_ held

    const pid_t pid_;
    // Readable once the program has ended, so a waiter sleeps instead of polling; -1 where
    // the kernel offers none.
    int pidFd_ = -1;
    std::mutex mutex_;
    bool ended_ = false;
};
