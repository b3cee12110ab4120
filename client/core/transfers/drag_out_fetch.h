#pragma once

#include "core/transfers/transfer_record.h"

#include <QList>
#include <QObject>
#include <QStringList>

class FileDownloads;
class StorageSession;
class TransferQueue;

// The files of a drag out to another program, fetched when that program asks for them: jobs
// of the transfer queue into a new temporary folder of the cache folder, so the window's
// session stays free and the transfers show in the transfer list. The program waits for the
// answer, so Fetch returns only once every job has ended; each file reaches the folder only
// whole, and the program gets the paths only when all of them arrived.
class DragOutFetch : public QObject {
    Q_OBJECT
public:
    DragOutFetch(StorageSession &session, FileDownloads &downloads, TransferQueue &queue,
                 QObject *parent = nullptr);

    // The named entries of the current remote folder (folders with their trees), each name
    // replaced by its local path. Lets window messages run until the jobs ended. False when
    // one did not arrive (the reasons are said once Fetch has returned: the program taking
    // the drop waits for the answer) or the fetch was cancelled.
    bool Fetch(QStringList &names);
    // Esc: the jobs of a waiting fetch are cancelled. False when no fetch waits.
    bool Cancel();
    bool Waiting() const { return !jobs_.isEmpty(); }

private:
    void OnEnded(const TransferRecord &record);

    StorageSession &session_;
    FileDownloads &downloads_;
    TransferQueue &queue_;
    QList<quint64> jobs_;         // of the waiting fetch, until each has ended
    QList<TransferRecord> ended_; // how they ended
};
