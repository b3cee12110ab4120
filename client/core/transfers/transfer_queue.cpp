/*
 * Queues downloads and uploads and runs them one at a time on a single connection. Add registers a
 * job, announces it and calls StartNext, which starts the first waiting job when none runs; the
 * job's signals come back to OnChanged, which measures speed and paces the announcements, and to
 * OnFinished, which frees the place and calls StartNext again. Ended jobs stay in entries_ and
 * order_, so that Retry can queue them again, until ClearEnded drops them. An id is in waiting_
 * while its job is queued and in running_ while it runs.
 */
#include "core/transfers/transfer_queue.h"

#include "core/files/uploads.h"
#include "core/session/storage_session.h"
#include "core/transfers/download_job.h"
#include "core/transfers/upload_job.h"

#include <QFileInfo>

namespace {

// Counts from 1, which leaves 0 free to mean in running_ that no job runs.
quint64 NextId() {
    static quint64 last = 0;
    return ++last;
}

// /a/b gives /a, while /a and a path without a slash both give /.
QString ParentOf(const QString &path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace

TransferQueue::TransferQueue(StorageSession &session, int idleSignOutMs, QObject *parent)
    : TransferSource(parent), session_(session), connection_(idleSignOutMs) {
    qRegisterMetaType<TransferRecord>();
    // The window signed out: its transfers stop (they can be retried after the next
    // sign-in) and the connection signed in with its credentials goes.
    connect(&session_, &StorageSession::disconnected, this, &TransferQueue::CancelAll);
}

void TransferQueue::CancelAll() {
    // A copy, because Cancel takes ids out of waiting_ during the loop. The waiting jobs go before
    // the running one: otherwise its end would start the next of them.
    const QList<quint64> waiting = waiting_;
    for (const quint64 id : waiting)
        Cancel(id);
    if (running_ != 0)
        Cancel(running_);
    connection_.SignOut();
}

TransferQueue::~TransferQueue() {
    // The jobs are children of the queue and are deleted with it; what they keep locally has to be
    // dropped here.
    for (const Entry &entry : std::as_const(entries_))
        entry.job->Discard();
}

QString TransferQueue::PartialFolder() {
    // Made when first needed and reused after that; QTemporaryDir removes the folder when the
    // queue goes.
    if (cacheFolder_.isEmpty() && !ownFolder_)
        ownFolder_ = std::make_unique<QTemporaryDir>();
    return (cacheFolder_.isEmpty() ? ownFolder_->path() : cacheFolder_) + QStringLiteral("/transfers");
}

TransferRecord TransferQueue::NewRecord(TransferRecord::Direction direction) const {
    TransferRecord record;
    record.id = NextId();
    record.direction = direction;
    return record;
}

quint64 TransferQueue::Download(const QString &remotePath, bool folder, qint64 size,
                                const QString &localFolder, const QString &localName) {
    TransferRecord record = NewRecord(TransferRecord::Direction::Download);
    record.name = localName;
    record.remoteFolder = ParentOf(remotePath);
    record.localPath = localFolder + QLatin1Char('/') + localName;
    record.size = folder ? -1 : size;
    return Add(new DownloadJob(record, remotePath, folder, PartialFolder(), connection_, this));
}

quint64 TransferQueue::Upload(const QString &localPath, const QString &remoteFolder) {
    TransferRecord record = NewRecord(TransferRecord::Direction::Upload);
    const QString name = QFileInfo(localPath).fileName();
    record.name = name;
    record.remoteFolder = remoteFolder;
    record.localPath = localPath;
    QString remote = remoteFolder + QLatin1Char('/') + SafeRemoteName(name);
    // A target folder of / would otherwise give //name.
    remote.replace(QStringLiteral("//"), QStringLiteral("/"));
    return Add(new UploadJob(record, remote, connection_, this));
}

quint64 TransferQueue::Add(TransferJob *job) {
    const quint64 id = job->Record().id;
    if (!pausesMs_.isEmpty())
        job->SetRetryPauses(pausesMs_);
    connect(job, &TransferJob::changed, this, [this, id] { OnChanged(id, false); });
    connect(job, &TransferJob::progressed, this, [this, id] { OnChanged(id, true); });
    connect(job, &TransferJob::finished, this, [this, id] { OnFinished(id); });
    Entry entry;
    entry.job = job;
    entries_.insert(id, entry);
    order_.append(id);
    waiting_.append(id);
    // Announced before StartNext, so the list has the row before the job's first state change
    // arrives.
    emit transferAdded(job->Record());
    StartNext();
    return id;
}

void TransferQueue::StartNext() {
    if (running_ == 0 && !waiting_.isEmpty()) {
        // Set before Start, which emits changed at once; OnFinished must find the id here to free
        // the place for the next job.
        running_ = waiting_.takeFirst();
        Entry &entry = entries_[running_];
        entry.speedClock.start();
        // Bytes from an earlier run are the base, not speed: a job taken up at 40 MB is measured
        // only on what comes after.
        entry.speedBase = entry.job->Record().done;
        connection_.SetRoute(session_.Route());
        entry.job->Start();
    }
    if (Active() != wasActive_) {
        wasActive_ = Active();
        emit activeChanged(wasActive_);
    }
}

void TransferQueue::OnChanged(quint64 id, bool progressOnly) {
    auto found = entries_.find(id);
    if (found == entries_.end())
        return;
    Entry &entry = *found;
    if (progressOnly)
        emit bytesMoved();
    // Only pure progress is held back, to one announcement in 250 ms. State and size changes pass
    // at once, so the final state reaches the list however soon it follows a progress report.
    if (progressOnly && entry.lastShown.isValid() && entry.lastShown.elapsed() < kProgressIntervalMs)
        return;
    entry.lastShown.start();
    TransferRecord record = entry.job->Record();
    // The speed over the last second or so: the bytes since the last sample.
    if (record.state == TransferRecord::State::Running && entry.speedClock.isValid()) {
        const qint64 ms = entry.speedClock.elapsed();
        if (ms >= 1000) {
            // 3,000,000 bytes in 1500 ms give 2,000,000 bytes per second. The result is negative
            // when done went back, hence the lower bound of 0 below.
            const qint64 bps = (record.done - entry.speedBase) * 1000 / ms;
            entry.speedBase = record.done;
            entry.speedClock.restart();
            // Both copies need the value: the local one goes out now, the job's own carries the
            // speed into later announcements until the next sample.
            entry.job->SetBytesPerSecond(qMax<qint64>(bps, 0));
            record.bytesPerSecond = qMax<qint64>(bps, 0);
        }
    }
    emit transferChanged(record);
}

void TransferQueue::OnFinished(quint64 id) {
    // Freed first, so that StartNext below can take the next waiting job.
    if (running_ == id)
        running_ = 0;
    waiting_.removeAll(id);
    if (const auto found = entries_.constFind(id); found != entries_.constEnd())
        emit transferEnded(found->job->Record());
    StartNext();
}

void TransferQueue::Cancel(quint64 id) {
    const auto found = entries_.constFind(id);
    if (found == entries_.constEnd() || found->job->Record().Ended())
        return;
    // Does nothing for the running job, which keeps its place in running_ until it reports its
    // end.
    waiting_.removeAll(id);
    found->job->Cancel();
}

void TransferQueue::Retry(quint64 id) {
    const auto found = entries_.constFind(id);
    if (found == entries_.constEnd())
        return;
    const TransferRecord::State state = found->job->Record().state;
    if (state != TransferRecord::State::Failed && state != TransferRecord::State::Cancelled)
        return;
    found->job->MarkQueued();
    // A retried job goes to the back, behind those already waiting.
    waiting_.append(id);
    StartNext();
}

void TransferQueue::ClearEnded() {
    // Backwards, so that removing an entry does not shift the ones still to be looked at.
    for (qsizetype i = order_.size() - 1; i >= 0; --i) {
        const quint64 id = order_[i];
        TransferJob *job = entries_.value(id).job;
        if (!job->Record().Ended() || waiting_.contains(id))
            continue;
        job->Discard();
        // The job lives on until the event loop runs again, so a clear made from one of its own
        // signals does not delete it in the middle of the call.
        job->deleteLater();
        entries_.remove(id);
        order_.removeAt(i);
        emit transferRemoved(id);
    }
}

QList<TransferRecord> TransferQueue::Records() const {
    QList<TransferRecord> records;
    // QHash keeps no order; order_ holds the ids as they were added.
    for (const quint64 id : order_)
        records.append(entries_.value(id).job->Record());
    return records;
}

bool TransferQueue::Active() const {
    return running_ != 0 || !waiting_.isEmpty();
}

bool TransferQueue::Touches(const QString &remotePath) const {
    return !TouchedBy(remotePath).isEmpty();
}

QString TransferQueue::TouchedBy(const QString &remotePath) const {
    QString path = remotePath;
    path.replace(QStringLiteral("//"), QStringLiteral("/"));
    // Ended jobs are in neither running_ nor waiting_ and so block no path. The answer is the
    // job's own path, which may lie above or below the one asked for.
    if (running_ != 0 && entries_.value(running_).job->Touches(path))
        return entries_.value(running_).job->RemotePath();
    for (const quint64 id : waiting_)
        if (entries_.value(id).job->Touches(path))
            return entries_.value(id).job->RemotePath();
    return QString();
}
