#pragma once

#include "core/files/edit_handoff.h"
#include "core/files/edit_monitor.h"
#include "core/files/uploads.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

class StorageSession;

// The files open for editing in one session: the monitors (one per opened file, kept until
// the end), how many of them still watch, the saves that failed once their program had
// ended (retried by the keep-alive tick) and the local copies whose editing has ended
// (deleted by the keep-alive tick once nothing waits to be saved from them). It takes over
// files from the opener, registers its hooks with the session, and runs the monitors' steps
// on the main thread.
class EditMonitors : public QObject, public EditHandoff {
    Q_OBJECT
public:
    // A program that ends this soon after its start handed the file to another instance.
    static constexpr std::chrono::milliseconds kHandoffWindow{5000};
    // How long a handed-off file must stay unchanged, once no process has it open any more,
    // before the watch ends and the lock goes: a minute. An editor that saves does so while
    // it has the file open or within moments of closing it, so a minute of quiet after the
    // last close means the edit is over; longer would keep the file locked for others (ten
    // minutes did) without saving anything more.
    static constexpr std::chrono::milliseconds kHandoffQuietLimit{60 * 1000};

    // One save that failed after its program ended: `monitor` is the one that queued it.
    struct PendingSave {
        QString localPath;
        QString remotePath;
        TAppMonitorThread *monitor = nullptr;
    };

    explicit EditMonitors(StorageSession &session, QObject *parent = nullptr);
    // Shutdown, and the session's hooks go.
    ~EditMonitors() override;

    bool StartMonitor(std::unique_ptr<LaunchedProgram> program, const QString &localPath,
                      const QString &remotePath) override;
    bool WatchesFile(const QString &remotePath) const override;
    // The end of the program (after the shutdown flag went up) or of this session's engine:
    // stops every monitor, last first, without asking, saving or releasing a lock, and takes
    // no file over any more. Callable twice.
    void Shutdown();

    StorageSession &Session() { return session_; }
    const std::vector<std::unique_ptr<TAppMonitorThread>> &MonitorList() const { return monitors_; }
    int ActiveMonitorCount() const { return active_; }
    const QList<PendingSave> &PendingSaves() const { return pending_; }
    const QStringList &FinishedFiles() const { return finished_; }

    // The keep-alive tick's passes (main thread, session lock held, busy flag set).
    void RunPendingSavePass();
    // Ends with allEditsDone() once every monitor has ended and nothing waits any more.
    void RunFinishedFilesPass();

    std::chrono::milliseconds HandoffWindow() const { return kHandoffWindow; }
    std::chrono::milliseconds HandoffQuietLimit() const { return handoffQuietLimit_; }
    void SetHandoffQuietLimit(std::chrono::milliseconds limit) { handoffQuietLimit_ = limit; }

    // The monitors' steps, run on the main thread.
    void AskSave(TAppMonitorThread &monitor);
    // `forced`: the save without a question once the program ended.
    void SaveBack(TAppMonitorThread &monitor, bool forced);
    void ShowNotNow(TAppMonitorThread &monitor);
    void ShowStatus(TAppMonitorThread &monitor);
    void ReleaseFileLock(TAppMonitorThread &monitor);
    void UnregisterActive();
    void Finish(TAppMonitorThread &monitor);

signals:
    // Files were opened for editing, and every one of them is saved back (or unchanged),
    // its watch ended and its local copy gone.
    void allEditsDone();

private:
    bool Upload(const QString &localPath, const QString &remotePath);
    void ListAgainIfShown(const QString &remotePath);
    // What the status line says while saves wait for room: empty when none does.
    QString WaitingText() const;
    bool HasPendingSave(const QString &localPath) const;
    void RemovePendingSaves(const QString &localPath);

    StorageSession &session_;
    FileUploads uploads_;
    std::vector<std::unique_ptr<TAppMonitorThread>> monitors_;
    int active_ = 0;
    QList<PendingSave> pending_;
    QStringList finished_;
    // The server holds one lock per file for the session, however often it was taken: the
    // number of watches of each remote file that have not ended, so that the last one
    // releases the lock and an earlier one does not pull it from under the others.
    QHash<QString, int> lockHolders_;
    // A saved file whose folder is to be listed again once background work ends.
    QString listAgainPending_;
    // Local copies whose save did not fit: "filetoolarge" was shown for them once.
    QStringList waitingForRoom_;
    bool shutDown_ = false;
    std::atomic<std::chrono::milliseconds> handoffQuietLimit_{kHandoffQuietLimit};
};
