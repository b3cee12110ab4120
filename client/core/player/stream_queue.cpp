/*
 * Keeps the player's stream requests in one list shared between threads under mutex_. AddStream
 * hands out an id, and the later calls use it to find the record again through IndexOf. Lookups
 * return copies, so no reference into the list outlives the lock. Cancelling only sets a flag; a
 * record stays until RemoveStream or TakeFinished takes it out.
 */
#include "core/player/stream_queue.h"

#include <QLoggingCategory>
#include <QMutexLocker>

// The developer's trace of the stream requests; off unless enabled with QT_LOGGING_RULES.
Q_LOGGING_CATEGORY(lcPlayerStreams, "quorix.player.streams", QtInfoMsg)

int TZpStreamQueue::AddStream(const QString &url, const QString &name) {
    QMutexLocker lock(&mutex_);
    // The first id is 0, since lastId_ starts at -1; after 1000 the count starts again at 0, so
    // ids repeat every 1001 requests.
    lastId_ = lastId_ >= kMaxId ? 0 : lastId_ + 1;
    TZpStreamData stream;
    stream.id = lastId_;
    stream.url = url;
    stream.name = name;
    streams_.append(stream);
    return lastId_;
}

// Takes no lock itself: the callers already hold the mutex, which is not recursive, so locking
// again would deadlock.
int TZpStreamQueue::IndexOf(int id) const {
    // Searching from the end finds the newer request when an old record with the same id is still
    // queued after a wrap.
    for (qsizetype i = streams_.size() - 1; i >= 0; --i)
        if (streams_.at(i).id == id)
            return static_cast<int>(i);
    return -1;
}

TZpStreamData TZpStreamQueue::FindStream(int id) const {
    QMutexLocker lock(&mutex_);
    const int index = IndexOf(id);
    return index < 0 ? TZpStreamData{} : streams_.at(index);
}

bool TZpStreamQueue::IsCancelled(int id) const {
    QMutexLocker lock(&mutex_);
    const int index = IndexOf(id);
    // An id that is no longer in the queue counts as not cancelled.
    return index >= 0 && streams_.at(index).cancelled;
}

void TZpStreamQueue::SetStreamState(int id, int state) {
    QMutexLocker lock(&mutex_);
    const int index = IndexOf(id);
    if (index >= 0)
        streams_[index].state = state;
}

void TZpStreamQueue::RemoveStream(int id) {
    QMutexLocker lock(&mutex_);
    const int index = IndexOf(id);
    if (index >= 0)
        streams_.removeAt(index);
}

void TZpStreamQueue::CancelAll() {
    QMutexLocker lock(&mutex_);
    // Only requests already queued are marked; one added afterwards starts uncancelled.
    for (TZpStreamData &stream : streams_)
        stream.cancelled = true;
}

QStringList TZpStreamQueue::TakeFinished() {
    QMutexLocker lock(&mutex_);
    QStringList names;
    // The index moves on only when nothing was removed, because removeAt shifts the next record
    // into place i. With records 0 and 1 both playing, both are taken at i = 0.
    for (qsizetype i = 0; i < streams_.size();) {
        if (streams_.at(i).state == TZpStreamData::Playing) {
            names << streams_.at(i).name;
            streams_.removeAt(i);
        } else {
            ++i;
        }
    }
    return names;
}

int TZpStreamQueue::Count() const {
    QMutexLocker lock(&mutex_);
    return static_cast<int>(streams_.size());
}

void TZpStreamQueue::PrintTable() const {
    // With the trace off, this avoids both the lock and the copy.
    if (!lcPlayerStreams().isDebugEnabled())
        return;
    QList<TZpStreamData> streams;
    {
        // The lock covers only the copy, so writing the trace does not hold up the other thread.
        QMutexLocker lock(&mutex_);
        streams = streams_;
    }
    if (streams.isEmpty()) {
        qCDebug(lcPlayerStreams).noquote() << "Empty";
        return;
    }
    for (const TZpStreamData &stream : std::as_const(streams))
        qCDebug(lcPlayerStreams).noquote() << QStringLiteral("%1 %2 %3 %4 %5")
                                                  .arg(stream.id)
                                                  .arg(stream.state)
                                                  .arg(int(stream.cancelled))
                                                  .arg(stream.url, stream.name);
    qCDebug(lcPlayerStreams).noquote() << "";
}
