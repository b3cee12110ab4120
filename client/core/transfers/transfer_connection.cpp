/*
 * Stands in front of a worker that lives in its own thread. Calls are posted to the worker's event
 * loop and its signals come back through this object's, so the two sides share no data that needs
 * a lock. done_ holds the callback of the step under way and at the same time marks the connection
 * as busy.
 */
#include "core/transfers/transfer_connection.h"

#include "core/transfers/transfer_worker.h"

TransferConnection::TransferConnection(int idleSignOutMs, QObject *parent)
    : QObject(parent), worker_(new TransferWorker(idleSignOutMs)) {
    // Signals between threads carry copies of their arguments, for which Qt needs the types
    // registered.
    qRegisterMetaType<TransferStep>();
    qRegisterMetaType<TransferStepResult>();
    thread_.setObjectName(QStringLiteral("transfers"));
    // Qt moves only objects without a parent, so the worker has none and is deleted when the
    // thread finishes.
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    connect(worker_, &TransferWorker::progress, this, &TransferConnection::progress);
    connect(worker_, &TransferWorker::signedInChanged, this, [this](bool on) {
        signedIn_ = on;
        emit signedInChanged(on);
    });
    connect(worker_, &TransferWorker::finished, this, [this](const TransferStepResult &result) {
        // Emptied before the call, so the callback can start the next step with Run, as
        // DownloadJob does through Next.
        auto done = std::exchange(done_, nullptr);
        if (done)
            done(result);
    });
    thread_.start();
}

TransferConnection::~TransferConnection() {
    // A running step ends at once; the worker signs out and goes with its thread.
    QMetaObject::invokeMethod(worker_, &TransferWorker::Cancel);
    QMetaObject::invokeMethod(worker_, &TransferWorker::SignOut);
    thread_.quit();
    // A QThread must not be destroyed while it still runs.
    thread_.wait();
}

void TransferConnection::SetCredentials(int relayPort, const QString &userName, const QString &password) {
    QMetaObject::invokeMethod(worker_, [worker = worker_, relayPort, userName, password] {
        worker->SetCredentials(relayPort, userName, password);
    });
}

bool TransferConnection::Run(const TransferStep &step, std::function<void(const TransferStepResult &)> done) {
    // One step at a time: a refused step is not queued and its callback is never called.
    if (done_)
        return false;
    done_ = std::move(done);
    QMetaObject::invokeMethod(worker_, [worker = worker_, step] { worker->Run(step); });
    return true;
}

// Leaves done_ set; the connection takes a new step only after the worker has reported the running
// one finished.
void TransferConnection::Cancel() {
    QMetaObject::invokeMethod(worker_, &TransferWorker::Cancel);
}

void TransferConnection::SignOut() {
    QMetaObject::invokeMethod(worker_, &TransferWorker::SignOut);
}
