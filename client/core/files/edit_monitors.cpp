/*
 * Keeps one watching thread per file opened for editing and sends the edited copy back to the
 * server when the watch asks for it. SaveBack uploads at once; an upload that fails leaves an
 * entry in pending_, which RunPendingSavePass tries again later. Finish puts the copy into
 * finished_, and the two passes delete it from there once no entry in pending_ names it. A pass
 * that cleared something emits allEditsDone when active_ is 0 and both lists are empty.
 * Separately, lockHolders_ counts the watches of each remote file, and the last to end releases
 * the server's lock.
 */
#include "core/files/edit_monitors.h"

#include "core/files/opened_copies.h"
#include "core/session/storage_session.h"
#include "core/util/log.h"
#include "core/util/message_box.h"
#include "core/util/shutdown_flag.h"
#include "core/util/tables.h"
#include "core/util/text_format.h"
#include "core/util/text_utils.h"

#include <QFileInfo>
#include <utility>

EditMonitors::EditMonitors(StorageSession &session, QObject *parent)
    : QObject(parent), session_(session), uploads_(session) {
    EditMonitorHooks hooks;
    hooks.activeMonitorCount = [this] { return active_; };
    hooks.hasPendingSaves = [this] { return !pending_.isEmpty(); };
    hooks.runPendingSavePass = [this] { RunPendingSavePass(); };
    hooks.runFinishedFilesPass = [this] { RunFinishedFilesPass(); };
    hooks.waitingText = [this] { return WaitingText(); };
    session_.SetEditMonitorHooks(std::move(hooks));
    // A save that went up inside the upkeep's work lists the folder once that work is over.
    connect(
        &session_, &StorageSession::backgroundWorkEnded, this,
        [this] {
            // Emptied before the call, because ListAgainIfShown may store the path again when the
            // session still says Later; clearing it afterwards would lose that.
            if (!listAgainPending_.isEmpty())
                ListAgainIfShown(std::exchange(listAgainPending_, QString()));
        },
        Qt::QueuedConnection);
}

EditMonitors::~EditMonitors() {
    Shutdown();
    // The hooks captured this object, so empty ones take their place before it is gone.
    session_.SetEditMonitorHooks({});
}

bool EditMonitors::StartMonitor(std::unique_ptr<LaunchedProgram> program, const QString &localPath,
                                const QString &remotePath) {
    if (ShutdownFlag() || shutDown_ || !program)
        return false;
    auto monitor = std::make_unique<TAppMonitorThread>(*this, std::move(program), localPath, remotePath);
    {
        // Counted as watching from here, not from its first step: the exit warning and the
        // open mode's check right after an open must see it.
        const StorageSession::RequestLock lock = session_.LockRequests();
        ++active_;
        // A new key starts at 0, so two watches of one file make 2. WatchesFile and
        // ReleaseFileLock build the key the same way; a differently built one would miss the
        // count.
        ++lockHolders_[CollapseSlashes(remotePath)];
        // Ended monitors stay in this list until Shutdown, which keeps the pointers in pending_
        // valid.
        monitors_.push_back(std::move(monitor));
    }
    monitors_.back()->start(QThread::LowPriority);
    return true;
}

void EditMonitors::Shutdown() {
    shutDown_ = true;
    // All are told first, so they stop side by side rather than one after another.
    for (const auto &monitor : monitors_)
        monitor->RequestStop();
    // The entries outlive the monitors destroyed below, so their pointers are cleared;
    // RunPendingSavePass tests for null before using one.
    for (PendingSave &save : pending_)
        save.monitor = nullptr;
    while (!monitors_.empty())
        monitors_.pop_back();
}

// A save that does not fit says so once; it then waits silently, tried at every tick,
// until room is made.
bool EditMonitors::Upload(const QString &localPath, const QString &remotePath) {
    uploads_.BeginOperation(session_.CurrentFolder());
    // waitingForRoom_ carries this from one try to the next: the first refusal for space adds the
    // path, later tries find it here, and a success takes it out.
    uploads_.SetTooLargeSaid(waitingForRoom_.contains(localPath));
    if (!uploads_.UploadFile(localPath, remotePath, true, false)) {
        if (uploads_.RefusedForSpace() && !waitingForRoom_.contains(localPath))
            waitingForRoom_ << localPath;
        return false;
    }
    waitingForRoom_.removeAll(localPath);
    ListAgainIfShown(remotePath);
    return true;
}

// The file list shows the saved file's new size and date when it lies in the current folder.
void EditMonitors::ListAgainIfShown(const QString &remotePath) {
    const auto folderOf = [](QString path) {
        while (path.contains(QLatin1String("//")))
            path.replace(QLatin1String("//"), QLatin1String("/"));
        return path.left(path.lastIndexOf(QLatin1Char('/')));
    };
    // The added slash keeps the last folder from being cut off: "/home/docs" becomes "/home/docs/"
    // and yields "/home/docs", the same as "/home//docs/a.txt" does. For the root both sides come
    // out empty.
    const QString shownFolder = folderOf(session_.CurrentFolder() + QLatin1Char('/'));
    if (folderOf(remotePath) != shownFolder)
        return;
    switch (session_.MayStartOperation()) {
    case StorageSession::OperationGate::Now:
        session_.RefreshListing();
        break;
    case StorageSession::OperationGate::Later:
        // One path is enough, as only files of the shown folder get this far and the folder is
        // compared again when the path comes back.
        listAgainPending_ = remotePath;
        break;
    case StorageSession::OperationGate::Refused:
        break;
    }
}

QString EditMonitors::WaitingText() const {
    QStringList names;
    for (const QString &path : waitingForRoom_)
        if (HasPendingSave(path))
            names << QFileInfo(path).fileName();
    return names.isEmpty()
               ? QString()
               : FormatText(GetText(QStringLiteral("savewaitsforroom")), {names.join(QStringLiteral(", "))});
}

bool EditMonitors::HasPendingSave(const QString &localPath) const {
    for (const PendingSave &save : pending_)
        if (save.localPath == localPath)
            return true;
    return false;
}

void EditMonitors::RemovePendingSaves(const QString &localPath) {
    pending_.removeIf([&](const PendingSave &save) { return save.localPath == localPath; });
    waitingForRoom_.removeAll(localPath);
}

// ---- the monitors' steps ------------------------------------------------------------------

void EditMonitors::AskSave(TAppMonitorThread &monitor) {
    if (monitor.Asked)
        return;
    monitor.Asked = true;
    monitor.SaveConfirmed =
        ShowMessageByKey(QStringLiteral("savechanges"), MessageKind::Warning, MessageButtons::YesNo,
                         QFileInfo(monitor.LocalPath()).fileName()) == MessageResult::Yes;
}

void EditMonitors::SaveBack(TAppMonitorThread &monitor, bool forced) {
    // Taken before the upload, so a write that lands while the file goes up differs from the noted
    // stamp; a stamp taken afterwards would hide it.
    monitor.NoteSavedStamp(FileStamp::Of(monitor.LocalPath()));
    // The keep-alive's pass may have sent the file while the monitor paused before saving.
    if (forced && !monitor.DoForceSave()) {
        // Finish reads this flag: false makes it drop the queued saves of this copy instead of
        // calling for a keep-alive tick.
        monitor.SaveFailed = false;
        return;
    }
    monitor.SaveFailed = true;
    const SessionUpkeep::Pause pause = session_.PauseUpkeep();
    if (Upload(monitor.LocalPath(), monitor.RemotePath())) {
        if (monitor.InQueue)
            pending_.removeIf([&](const PendingSave &save) {
                return save.localPath == monitor.LocalPath() && save.remotePath == monitor.RemotePath();
            });
        // Cleared too, so a later failure queues the file again.
        monitor.InQueue = false;
        monitor.SaveFailed = false;
        // What the server has now is this copy: the end of the program may delete it.
        NoteOpenedCopy(monitor.LocalPath());
    } else {
        Log(QStringLiteral("Threaded save of ") + monitor.LocalPath() +
            QStringLiteral(" failed. Putting in queue"));
        const bool queued = std::any_of(pending_.cbegin(), pending_.cend(), [&](const PendingSave &save) {
            return save.localPath == monitor.LocalPath() && save.remotePath == monitor.RemotePath();
        });
        // Another watch of the same file may have queued this pair of paths already; then no
        // second entry is added and this monitor is only marked as queued.
        if (!monitor.InQueue && !queued)
            pending_.append({monitor.LocalPath(), monitor.RemotePath(), &monitor});
        monitor.InQueue = true;
    }
    monitor.StatusText.clear();
    monitor.RefusedForSpace = !monitor.SaveFailed ? false : waitingForRoom_.contains(monitor.LocalPath());
}

void EditMonitors::ShowNotNow(TAppMonitorThread &monitor) {
    ShowMessageByKey(QStringLiteral("notnow"), MessageKind::Information, MessageButtons::Ok,
                     QFileInfo(monitor.LocalPath()).fileName());
}

void EditMonitors::ShowStatus(TAppMonitorThread &monitor) {
    const StorageSession::RequestLock lock = session_.LockRequests();
    session_.ShowStatusText(monitor.StatusText);
}

bool EditMonitors::WatchesFile(const QString &remotePath) const {
    return lockHolders_.value(CollapseSlashes(remotePath)) > 0;
}

void EditMonitors::ReleaseFileLock(TAppMonitorThread &monitor) {
    const QString key = CollapseSlashes(monitor.RemotePath());
    const auto holders = lockHolders_.find(key);
    // With two watches the first to end takes the count from 2 to 1 and keeps the lock; the second
    // takes it to 0 and goes on to release it.
    if (holders != lockHolders_.end() && --*holders > 0) {
        Log(QStringLiteral("Lock of %1 kept: %2 more watch(es) of it still edit").arg(key).arg(*holders));
        return;
    }
    lockHolders_.remove(key);
    session_.SendSiteCommand(QStringLiteral("rellock"), monitor.RemotePath());
}

void EditMonitors::UnregisterActive() {
    const StorageSession::RequestLock lock = session_.LockRequests();
    --active_;
}

void EditMonitors::Finish(TAppMonitorThread &monitor) {
    const StorageSession::RequestLock lock = session_.LockRequests();
    const SessionUpkeep::Pause pause = session_.PauseUpkeep();
    // Listed before the tick below, because RunPendingSavePass deletes a copy it has saved only
    // when finished_ already holds it.
    if (!finished_.contains(monitor.LocalPath()))
        finished_ << monitor.LocalPath();
    if (monitor.SaveFailed)
        session_.KeepAliveTick();
    else
        RemovePendingSaves(monitor.LocalPath());
}

// ---- the keep-alive's passes ----------------------------------------------------------------

void EditMonitors::RunPendingSavePass() {
    QStringList done;
    // Works on a snapshot, since RemovePendingSaves changes pending_ inside the loop. The snapshot
    // may still hold entries removed that way, which is why paths in done are skipped.
    const QList<PendingSave> entries = pending_;
    for (const PendingSave &entry : entries) {
        if (done.contains(entry.localPath))
            continue;
        session_.Announce().SetBusy(true);
        if (Upload(entry.localPath, entry.remotePath)) {
            done << entry.localPath;
            // The monitors are told before RemovePendingSaves erases the entries that point to
            // them.
            for (const PendingSave &save : std::as_const(pending_))
                if (save.localPath == entry.localPath && save.monitor)
                    save.monitor->SavedByPendingPass();
            RemovePendingSaves(entry.localPath);
            NoteOpenedCopy(entry.localPath);
            if (finished_.contains(entry.localPath))
                RemoveOpenedCopy(entry.localPath);
        }
        session_.Announce().SetBusy(false);
    }
    for (const QString &path : std::as_const(done))
        finished_.removeAll(path);
    // Without the test of done, every tick with nothing left to do would emit the signal again.
    if (!done.isEmpty() && active_ == 0 && pending_.isEmpty() && finished_.isEmpty())
        emit allEditsDone();
}

// A copy whose save still waits stays until that save went through: deleting it would lose
// the edit.
void EditMonitors::RunFinishedFilesPass() {
    QStringList done;
    for (const QString &path : std::as_const(finished_)) {
        if (HasPendingSave(path))
            continue;
        RemoveOpenedCopy(path);
        done << path;
    }
    for (const QString &path : std::as_const(done))
        finished_.removeAll(path);
    // Copies cleared by RunPendingSavePass have already left finished_, so done stays empty for
    // them here and the signal is not repeated.
    if (!done.isEmpty() && active_ == 0 && pending_.isEmpty() && finished_.isEmpty())
        emit allEditsDone();
}
