#pragma once

#include "core/transfers/transfer_record.h"

#include <QObject>
#include <QTimer>

class TransferConnection;
struct TransferStepResult;

// How a job ended. A retryable failure is one a connection that comes back cures.
struct TransferResult {
    enum class Outcome { Finished, Failed, Cancelled };
    Outcome outcome = Outcome::Finished;
    QString failure;
};

// One transfer the queue runs: a chain of steps on the transfer connection, each started
// when the one before it ended. A step cut by a lost connection (or a sign-in the server
// refused for too many sessions) is taken up again after a growing pause, from where it
// stopped, a few times before the job fails; Start after that goes on from there as well.
class TransferJob : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxAttempts = 3;

    TransferJob(TransferRecord record, TransferConnection &connection, QObject *parent = nullptr);

    const TransferRecord &Record() const { return record_; }
    // Queued: Start runs it; after a failure or cancel, Start goes on where it stopped.
    void Start();
    // A queued job ends at once; a running one when its step has ended.
    void Cancel();
    // A failed or cancelled job waits in the queue again.
    void MarkQueued() { SetState(TransferRecord::State::Queued); }
    void SetBytesPerSecond(qint64 speed) { record_.bytesPerSecond = speed; }
    // The pauses before each new attempt (tests make them short).
    void SetRetryPauses(QList<int> pausesMs) { pausesMs_ = std::move(pausesMs); }
    // Whether the job touches this remote path (itself, inside it, or a folder above it).
    bool Touches(const QString &remotePath) const;
    // The remote path the job works on: the file or folder downloaded, the upload's target.
    virtual QString RemotePath() const = 0;
    // Drops what the job keeps locally for taking it up again (its row is cleared).
    virtual void Discard() {}

signals:
    void changed();    // state, failure or size
    void progressed(); // `done` moved
    void finished(const TransferResult &result);

protected:
    // Runs the next step or ends the job with Finish.
    virtual void Next() = 0;
    // The step's result, after the retries: false when the job ended (failed or cancelled).
    bool Succeeded(const TransferStepResult &result);
    void Finish(TransferResult::Outcome outcome, const QString &failure = {});
    void SetState(TransferRecord::State state, const QString &failure = {});
    void SetDone(qint64 done);
    void SetSize(qint64 size);

    TransferRecord record_;
    TransferConnection &connection_;
    bool retrying_ = false; // the step that runs now takes up one that was cut

private:
    void Retry(const QString &reason);

    QList<int> pausesMs_{2000, 5000, 15000};
    QTimer pause_;
    int attempts_ = 0;
    bool cancelled_ = false;
    bool running_ = false;
    bool ranBefore_ = false;
};
