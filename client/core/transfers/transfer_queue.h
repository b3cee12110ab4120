#pragma once

#include "core/transfers/transfer_connection.h"
#include "core/transfers/transfer_record.h"
#include "core/transfers/transfer_source.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTemporaryDir>
#include <memory>

class StorageSession;
class TransferJob;

// The window's transfers, run one after the other on a connection of their own that is
// signed in with the window's credentials when the first job starts and signed out a minute
// after the last. What the transfer list shows comes from here.
class TransferQueue : public TransferSource {
    Q_OBJECT
public:
    static constexpr int kProgressIntervalMs = 250;

    explicit TransferQueue(StorageSession &session, int idleSignOutMs = TransferConnection::kIdleSignOutMs,
                           QObject *parent = nullptr);
    ~TransferQueue() override;

    // Partial downloads live in a folder of their own below it (until it is set, in a
    // private temporary folder).
    void SetCacheFolder(const QString &folder) { cacheFolder_ = folder; }

    // A remote file or folder (its full path) into `localFolder`, under `localName`.
    quint64 Download(const QString &remotePath, bool folder, qint64 size, const QString &localFolder,
                     const QString &localName);
    // A local file or folder into `remoteFolder`, under its safe remote name.
    quint64 Upload(const QString &localPath, const QString &remoteFolder);

    void Cancel(quint64 id) override;
    void Retry(quint64 id) override;
    void ClearEnded() override;
    // Every queued and running transfer; the connection signs out.
    void CancelAll();
    QList<TransferRecord> Records() const override;
    bool Active() const override;
    // A queued or running job works on this remote path, inside it or on a folder above it.
    bool Touches(const QString &remotePath) const;
    // The remote path of the job that touches `remotePath`, empty when none does.
    QString TouchedBy(const QString &remotePath) const;

    TransferConnection &Connection() { return connection_; }
    void SetRetryPauses(QList<int> pausesMs) { pausesMs_ = std::move(pausesMs); }

signals:
    // A job ended; `remoteFolder` is the folder an upload went into (the listing may show it).
    void transferEnded(const TransferRecord &record);
    // Every progress report of the running job (transferChanged keeps to the list's pace).
    void bytesMoved();
    // Queued or running jobs came or went.
    void activeChanged(bool active);

private:
    struct Entry {
        TransferJob *job = nullptr;
        QElapsedTimer lastShown;
        QElapsedTimer speedClock;
        qint64 speedBase = 0;
    };
    quint64 Add(TransferJob *job);
    void StartNext();
    void OnChanged(quint64 id, bool progressOnly);
    void OnFinished(quint64 id);
    QString PartialFolder();
    TransferRecord NewRecord(TransferRecord::Direction direction) const;

    StorageSession &session_;
    TransferConnection connection_;
    QString cacheFolder_;
    std::unique_ptr<QTemporaryDir> ownFolder_;
    QList<quint64> order_;
    QHash<quint64, Entry> entries_;
    QList<quint64> waiting_; // queued, in order
    quint64 running_ = 0;
    QList<int> pausesMs_;
    bool wasActive_ = false;
};
