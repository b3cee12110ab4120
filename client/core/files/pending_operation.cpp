#include "core/files/pending_operation.h"

#include "core/session/storage_session.h"
#include "core/util/log.h"

PendingOperation::PendingOperation(StorageSession &session, QObject *parent)
    : QObject(parent), session_(session) {
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, &PendingOperation::Poll);
}

bool PendingOperation::StartsNow(std::function<void()> operation) {
    switch (session_.MayStartOperation()) {
    case StorageSession::OperationGate::Now:
        return true;
    case StorageSession::OperationGate::Later:
        operation_ = std::move(operation);
        polls_ = 0;
        poll_.start();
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

void PendingOperation::Poll() {
    const StorageSession::OperationGate gate = session_.MayStartOperation();
    if (gate == StorageSession::OperationGate::Later && ++polls_ < kGiveUpMs / kPollMs)
        return;
    poll_.stop();
    std::function<void()> operation = std::move(operation_);
    operation_ = nullptr;
    if (gate == StorageSession::OperationGate::Now)
        operation();
    else
        Log(QStringLiteral("A waiting operation was dropped: the session stayed busy"));
}
