#pragma once

#include "core/launch/launched_program.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

class EditMonitors;
class IdleStep;

// A local file as the edit monitor compares it: the modification time at full resolution
// and the inode, so a copy that an editor replaced by renaming a new file over it counts as
// changed even when the times agree.
struct FileStamp {
    bool exists = false;
    qint64 modifiedNs = 0;
    quint64 inode = 0;
    qint64 size = 0;

    static FileStamp Of(const QString &path);
    bool operator==(const FileStamp &) const = default;
};

// Watches one file opened for editing while the server's lock is held, from the launch of
// its program until the program ends: each change is offered for saving back ("savechanges"),
// a save the program's open file refused is repeated without asking once the program has
// ended, and the lock is released at the end. Everything that touches the session, the
// shared lists or the user runs as a step on the main thread through the session's idle
// queue; the thread only waits and compares file stamps.
//
// A program that ends within EditMonitors::HandoffWindow() of its start has most likely
// handed the file to an instance that was running already: the monitor then goes on
// watching while any of the user's processes has the file open, and until the file has been
// quiet for EditMonitors::HandoffQuietLimit().
class TAppMonitorThread : public QThread {
public:
    // Watching and ForcePending are where a cycle rests (ForcePending: a save failed and is
    // repeated without asking when the program ends); Asking and Saving last one cycle.
    enum class State { Watching, Asking, Saving, ForcePending, Ended };

    TAppMonitorThread(EditMonitors &owner, std::unique_ptr<LaunchedProgram> program, QString localPath,
                      QString remotePath);
    // Stops the loop (without asking, saving or releasing the lock) and waits for it.
    ~TAppMonitorThread() override;

    // Monitors constructed and not yet destroyed, in this process.
    static int MonitorCount();

    const QString &LocalPath() const { return localPath_; }
    const QString &RemotePath() const { return remotePath_; }
    State CurrentState() const { return state_; }
    bool DoForceSave() const { return resting_ == State::ForcePending; }

    // The loop returns at its next test of the stop, before any further step.
    void RequestStop();

    // UpdateFileAge: the file as it is now is the one last seen (the keep-alive's pass saved it).
    void UpdateFileAge();
    // The keep-alive's pass saved the file: nothing is forced any more.
    void SavedByPendingPass();
    // The file as the save back read it: a change written during the upload asks again.
    void NoteSavedStamp(const FileStamp &stamp) { savedStamp_ = stamp; }

    // Written by the steps on the main thread while the loop waits for them.
    bool Asked = false;
    bool SaveConfirmed = false;
    bool SaveFailed = false;
    bool InQueue = false;
    // The failed save did not fit (and "filetoolarge" said so): no "notnow" after it.
    bool RefusedForSpace = false;
    QString StatusText;

protected:
    void run() override; // the monitor loop

private:
    using Clock = std::chrono::steady_clock;

    // Watches until the program has ended (and a handed-off file is quiet), or the file has
    // gone; then releases the lock, unless told to stop.
    void Watch();
    bool Stopping() const;
    // Waits for the program's end, a stop or an event in the copy's folder, at most `limit`.
    bool WaitForProgram(std::chrono::milliseconds limit);
    // Waits for a stop or an event in the copy's folder; false when the monitor must stop.
    bool WaitForFileEvent(std::chrono::milliseconds limit);
    void DrainFileEvents();
    // Waits the whole time unless told to stop; false when the monitor must stop.
    bool Pause(std::chrono::milliseconds duration);
    bool RunStep(std::function<void()> step);
    // One save cycle for a change (asking first) or a forced save; false when stopped.
    bool SaveCycle(bool changed);
    bool FileChanged(const FileStamp &now) const;
    void SetLastStamp(const FileStamp &stamp);
    void Finish();

    EditMonitors &owner_;
    std::unique_ptr<LaunchedProgram> program_;
    const QString localPath_;
    const QString remotePath_;
    // The end of the watch gives back the program's handle and the descriptors below: kept
    // until the monitor is destroyed with the window, every opened file would hold an inotify
    // instance, of which a user has only 128.
    void ReleaseDescriptors();

    // Readable once the monitor is told to stop (an eventfd).
    int stopFd_;
    // Events of the copy's folder (inotify), so a save is seen at once rather than at the
    // next poll.
    int folderEventsFd_;
    // Readable when either of the two is (an epoll set of both); -1 where there is none, and
    // the monitor then polls.
    int wakeFd_ = -1;
    // Guards the stop descriptor between RequestStop (any thread) and ReleaseDescriptors, and
    // the step the loop waits for, which RequestStop drops.
    std::mutex stopFdMutex_;
    std::shared_ptr<IdleStep> waitingStep_;
    std::atomic<bool> stop_{false};
    std::atomic<State> state_{State::Watching};
    std::atomic<State> resting_{State::Watching};
    // Tells steps still queued when the monitor is gone to do nothing.
    std::shared_ptr<std::atomic<bool>> alive_;

    mutable std::mutex stampMutex_;
    FileStamp lastStamp_;       // LastTime
    bool startedAbsent_ = true; // StartAge -2: the file was not there when watching began
    FileStamp savedStamp_;
};
