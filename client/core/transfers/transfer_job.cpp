/*
 * Drives one transfer as a chain of steps on the shared connection. Start and the pause timer call
 * Next, which a subclass implements to run a step; a step's result goes to Succeeded, which lets
 * the chain go on, hands it to Retry for another attempt after a pause, or ends the job. Finish
 * acts only while running_ is set, so a started job reports its end once. Changes of state, size
 * and bytes done go out as changed and progressed signals.
 */
#include "core/transfers/transfer_job.h"

#include "core/transfers/transfer_connection.h"
#include "core/util/tables.h"

TransferJob::TransferJob(TransferRecord record, TransferConnection &connection, QObject *parent)
    : QObject(parent), record_(std::move(record)), connection_(connection) {
    pause_.setSingleShot(true);
    connect(&pause_, &QTimer::timeout, this, [this] {
        if (cancelled_)
            return;
        retrying_ = true;
        SetState(TransferRecord::State::Running);
        Next();
    });
}

bool TransferJob::Touches(const QString &remotePath) const {
    const QString mine = RemotePath();
    // The added slash keeps siblings apart: /a/b/c is inside /a/b, /a/bc is not.
    const auto within = [](const QString &inner, const QString &outer) {
        return inner == outer || inner.startsWith(outer + QLatin1Char('/'));
    };
    return within(mine, remotePath) || within(remotePath, mine);
}

void TransferJob::Start() {
    if (running_)
        return;
    running_ = true;
    cancelled_ = false;
    attempts_ = 0;
    // After a failure or a cancel the part that arrived is kept: take it up.
    retrying_ = std::exchange(ranBefore_, true);
    record_.failure.clear();
    record_.ended = {};
    SetState(TransferRecord::State::Running);
    Next();
}

void TransferJob::Cancel() {
    if (!running_) {
        if (record_.state == TransferRecord::State::Queued) {
            // Finish returns early unless running_ is set, and this job is still waiting to start.
            running_ = true;
            Finish(TransferResult::Outcome::Cancelled);
        }
        return;
    }
    cancelled_ = true;
    // No step is under way here, so no result would come to notice cancelled_: the job ends at
    // once.
    if (pause_.isActive() || !connection_.Running()) {
        pause_.stop();
        Finish(TransferResult::Outcome::Cancelled);
        return;
    }
    connection_.Cancel(); // the step ends, Succeeded sees the cancel
}

bool TransferJob::Succeeded(const TransferStepResult &result) {
    if (cancelled_) {
        Finish(TransferResult::Outcome::Cancelled);
        return false;
    }
    if (result.ok) {
        // The count starts over, so kMaxAttempts limits the failures in a row, not those of the
        // whole job.
        attempts_ = 0;
        retrying_ = false;
        return true;
    }
    if (result.signInRefused) {
        Retry(GetText(QStringLiteral("transfer.toomanysessions")));
        return false;
    }
    if (result.connectionLost) {
        Retry(GetText(QStringLiteral("transfer.connectionlost")));
        return false;
    }
    Finish(TransferResult::Outcome::Failed, result.error);
    return false;
}

void TransferJob::Retry(const QString &reason) {
    if (attempts_ >= kMaxAttempts) {
        Finish(TransferResult::Outcome::Failed, reason);
        return;
    }
    // The default pauses are 2000, 5000 and 15000 ms; a fourth failure in a row then ends the job.
    // A shorter list repeats its last pause, an empty one retries without waiting.
    const int pause = pausesMs_.isEmpty() ? 0 : pausesMs_.value(attempts_, pausesMs_.last());
    ++attempts_;
    SetState(TransferRecord::State::Resuming, reason);
    pause_.start(pause);
}

void TransferJob::Finish(TransferResult::Outcome outcome, const QString &failure) {
    if (!running_)
        return;
    running_ = false;
    pause_.stop();
    record_.ended = QDateTime::currentDateTime();
    record_.bytesPerSecond = 0;
    SetState(outcome == TransferResult::Outcome::Finished ? TransferRecord::State::Finished
             : outcome == TransferResult::Outcome::Failed ? TransferRecord::State::Failed
                                                          : TransferRecord::State::Cancelled,
             failure);
    emit finished({outcome, failure});
}

void TransferJob::SetState(TransferRecord::State state, const QString &failure) {
    record_.state = state;
    record_.failure = failure;
    emit changed();
}

void TransferJob::SetDone(qint64 done) {
    if (done == record_.done)
        return;
    // Set once: a resumed transfer keeps the time its first bytes moved.
    if (!record_.started.isValid())
        record_.started = QDateTime::currentDateTime();
    record_.done = done;
    emit progressed();
}

void TransferJob::SetSize(qint64 size) {
    if (size == record_.size)
        return;
    record_.size = size;
    emit changed();
}
