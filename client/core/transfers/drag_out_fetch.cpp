/*
 * Makes one waiting call out of queued downloads. Fetch queues a job for each usable name, keeps
 * the ids in jobs_ and pauses the session until that list is empty. Meanwhile OnEnded moves each
 * ended job from jobs_ to ended_, from which Fetch then draws its answer. A filled jobs_ is also
 * the sign that a fetch waits.
 */
#include "core/transfers/drag_out_fetch.h"

#include "core/files/downloads.h"
#include "core/files/local_names.h"
#include "core/files/transfer_failures.h"
#include "core/session/storage_session.h"
#include "core/transfers/transfer_queue.h"
#include "core/util/text_utils.h"

#include <QTimer>

DragOutFetch::DragOutFetch(StorageSession &session, FileDownloads &downloads, TransferQueue &queue,
                           QObject *parent)
    : QObject(parent), session_(session), downloads_(downloads), queue_(queue) {
    connect(&queue_, &TransferQueue::transferEnded, this, &DragOutFetch::OnEnded);
}

bool DragOutFetch::Fetch(QStringList &names) {
    if (Waiting())
        return false; // one drop at a time: the first one's program still waits
    ended_.clear();
    downloads_.NextDownloadNumber();
    const QString folder = downloads_.TemporaryDownloadFolder();
    const QString remoteFolder = session_.CurrentFolder();
    QStringList paths;
    for (const QString &name : std::as_const(names)) {
        const std::optional<TFileFoundData> entry = session_.Listing().FindEntry(name);
        if (!entry)
            continue;
        if (!IsDownloadableName(name))
            continue;
        // Folders keep the server's names: the program that took them shows what the list did.
        jobs_ << queue_.Download(CollapseSlashes(remoteFolder + QLatin1Char('/') + name), entry->IsFolder(),
                                 entry->Size(), folder, name);
        paths << folder + QLatin1Char('/') + name;
    }
    if (jobs_.isEmpty())
        return false;

    // With three jobs this holds only after the third has ended, whether finished, failed or
    // cancelled.
    const bool waited = session_.PauseUntil([this] { return jobs_.isEmpty(); });
    if (!waited) {
        // Cancel needs the ids, so the list is cleared after it. A job that ends later is no
        // longer found there and OnEnded ignores it.
        Cancel(); // the program is quitting
        jobs_.clear();
        return false;
    }

    TransferFailures failures(TransferFailures::Direction::Download);
    bool complete = true;
    for (const TransferRecord &record : std::as_const(ended_)) {
        // A cancelled job makes the answer false but is not reported as a failure.
        complete &= record.state == TransferRecord::State::Finished;
        if (record.state == TransferRecord::State::Failed)
            failures.Add(record.localPath, record.failure);
    }
    // The lambda holds its own copy of failures, since the local one is gone when the timer fires.
    if (failures.Count() > 0)
        QTimer::singleShot(0, this, [failures] { failures.Report(); });
    // Otherwise the caller's names stay as they were.
    if (complete)
        names = paths;
    return complete;
}

bool DragOutFetch::Cancel() {
    if (!Waiting())
        return false;
    // Loops over a copy, because a job that ends during the loop is removed from jobs_ by OnEnded.
    for (const quint64 id : QList<quint64>(jobs_))
        queue_.Cancel(id);
    return true;
}

void DragOutFetch::OnEnded(const TransferRecord &record) {
    // The queue reports every transfer that ends; those this fetch did not start are passed over.
    if (!jobs_.removeOne(record.id))
        return;
    ended_.append(record);
    session_.EndPause();
}
