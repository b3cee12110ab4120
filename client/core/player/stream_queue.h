#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

// One stream request of the player.
struct TZpStreamData {
    enum State { New = 0, Opening = 1, Playing = 2 };
    int id = 0;
    int state = New;
    bool cancelled = false; // a newer request or a stop made it obsolete
    QString url;
    QString name;
};

// The stream requests in flight. The main thread adds and cancels them while the opening
// thread marks and removes its own; every call takes the queue's lock.
class TZpStreamQueue {
public:
    static constexpr int kMaxId = 1000;

    // The next id (0 after 1000) for a new request.
    int AddStream(const QString &url, const QString &name);
    // A copy of the last record with the id; an empty record when there is none.
    TZpStreamData FindStream(int id) const;
    bool IsCancelled(int id) const;
    void SetStreamState(int id, int state);
    void RemoveStream(int id);
    void CancelAll();
    // The names of the requests that are playing, which leave the queue.
    QStringList TakeFinished();
    int Count() const;
    // The table on the developer's trace channel (not the log file).
    void PrintTable() const;

private:
    // The position of the last record with the id, -1 when none; the lock is held.
    int IndexOf(int id) const;

    mutable QMutex mutex_;
    QList<TZpStreamData> streams_;
    int lastId_ = -1;
};
