#include "core/files/pending_operation.h"

#include "core/session/storage_session.h"
#include "core/util/log.h"

PendingOperation::PendingOperation(TStorageSession &session, QObject *parent)
    : QObject(parent), session_(session) {
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, &PendingOperation::Poll);
}

bool PendingOperation::StartsNow(std::function<void()> operation) {
    switch (session_.MayStartOperation()) {
    case TStorageSession::OperationGate::Now:
        return true;
    case TStorageSession::OperationGate::Later:
        operation_ = std::move(operation);
        polls_ = 0;
        poll_.start();
        return false;
    case TStorageSession::OperationGate::Refused:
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

void PendingOperation::Poll() {
    const TStorageSession::OperationGate gate = session_.MayStartOperation();
    if (gate == TStorageSession::OperationGate::Later && ++polls_ < kGiveUpMs / kPollMs)
        return;
    poll_.stop();
    std::function<void()> operation = std::move(operation_);
    operation_ = nullptr;
    if (gate == TStorageSession::OperationGate::Now)
        operation();
    else
        Log(QStringLiteral("A waiting operation was dropped: the session stayed busy"));
}
