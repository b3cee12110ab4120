#pragma once

#include "core/transfers/transfer_record.h"

#include <QList>
#include <QObject>

// Where the transfer list gets its transfers from and sends the user's requests to. The transfer
// queue is one; tests feed the list with one of their own. Every change of a transfer is announced
// with its whole record, so a listener never has to ask back.
class TransferSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void Cancel(quint64 id) = 0;
    // A failed (or cancelled) transfer starts again from where it stopped.
    virtual void Retry(quint64 id) = 0;
    // Drops the finished, failed and cancelled transfers; each goes with transferRemoved.
    virtual void ClearEnded() = 0;
    virtual QList<TransferRecord> Records() const = 0;
    // Some transfer is queued or moves bytes.
    virtual bool Active() const = 0;

signals:
    void transferAdded(const TransferRecord &record);
    // On each change of state and about every 250 ms of progress.
    void transferChanged(const TransferRecord &record);
    void transferRemoved(quint64 id);
};
