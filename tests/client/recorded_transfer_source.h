#pragma once

#include "core/transfers/transfer_source.h"

// A transfer source of the test's own: it announces the records the test puts and records
// what the list asks of it.
class RecordedTransferSource : public TransferSource {
    Q_OBJECT
public:
    QList<TransferRecord> records;
    QList<quint64> cancelled;
    QList<quint64> retried;
    int clears = 0;

    void Put(const TransferRecord &record) {
        for (TransferRecord &held : records)
            if (held.id == record.id) {
                held = record;
                emit transferChanged(record);
                return;
            }
        records.append(record);
        emit transferAdded(record);
    }

    void Cancel(quint64 id) override { cancelled.append(id); }
    void Retry(quint64 id) override { retried.append(id); }
    void ClearEnded() override {
        ++clears;
        for (qsizetype i = records.size() - 1; i >= 0; --i)
            if (records.at(i).Ended()) {
                const quint64 id = records.takeAt(i).id;
                emit transferRemoved(id);
            }
    }
    QList<TransferRecord> Records() const override { return records; }
    bool Active() const override {
        for (const TransferRecord &record : records)
            if (!record.Ended())
                return true;
        return false;
    }
};

inline TransferRecord MakeTransfer(quint64 id, TransferRecord::State state, qint64 size, qint64 done,
                                   qint64 bytesPerSecond = 0, const QString &failure = QString()) {
    TransferRecord record;
    record.id = id;
    record.name = QStringLiteral("file%1.bin").arg(id);
    record.remoteFolder = QStringLiteral("/Documents");
    record.localPath = QStringLiteral("/tmp/downloads/file%1.bin").arg(id);
    record.size = size;
    record.done = done;
    record.bytesPerSecond = bytesPerSecond;
    record.state = state;
    record.failure = failure;
    return record;
}
