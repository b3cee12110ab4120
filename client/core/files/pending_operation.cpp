/*
 * Keeps at most one waiting operation. StartsNow stores it when the session's gate says Later, and
 * SessionBecameIdle asks the gate again and runs it, drops it or goes on waiting. GiveUp drops it
 * when the timer fires first.
 */
#include "core/files/pending_operation.h"

#include "core/session/storage_session.h"
#include "core/util/log.h"

#include <utility>

PendingOperation::PendingOperation(StorageSession &session, QObject *parent)
    : QObject(parent), session_(session) {
    giveUp_.setSingleShot(true);
    giveUp_.setInterval(kGiveUpMs);
    connect(&giveUp_, &QTimer::timeout, this, &PendingOperation::GiveUp);
    // Queued, so the operation starts from the event loop and not inside the session code that
    // emits the signal.
    connect(&session_, &StorageSession::becameIdle, this, &PendingOperation::SessionBecameIdle,
            Qt::QueuedConnection);
}

bool PendingOperation::StartsNow(std::function<void()> operation) {
    switch (session_.MayStartOperation()) {
    case StorageSession::OperationGate::Now:
        return true;
    case StorageSession::OperationGate::Later:
        operation_ = std::move(operation);
        // Starting a running timer begins its interval anew, so a newer request gets the full
        // 60000 ms.
        giveUp_.start();
        return false;
    case StorageSession::OperationGate::Refused:
        break;
    }
    return false;
}

bool PendingOperation::Deferred(std::function<void()> operation) {
    if (session_.Idle())
        return false;
    StartsNow(std::move(operation)); // never now: the session is not idle
    return true;
}

void PendingOperation::SessionBecameIdle() {
    if (!operation_)
        return;
    const StorageSession::OperationGate gate = session_.MayStartOperation();
    if (gate == StorageSession::OperationGate::Later)
        return; // more background work: its end says so again
    giveUp_.stop();
    // Emptied before the call, so a request the operation itself makes can be stored and is not
    // wiped afterwards.
    std::function<void()> operation = std::exchange(operation_, nullptr);
    if (gate == StorageSession::OperationGate::Now)
        operation();
    else
        Log(QStringLiteral("A waiting operation was dropped: another operation took the session"));
}

void PendingOperation::GiveUp() {
    if (std::exchange(operation_, nullptr))
        Log(QStringLiteral("A waiting operation was dropped: the session stayed busy"));
}
