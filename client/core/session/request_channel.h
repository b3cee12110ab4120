#pragma once

#include "core/ftp/ftp_client.h"
#include "core/session/request_result.h"

#include <QObject>
#include <QRecursiveMutex>

// The session's way to the server: the FTP component and the lock every storage operation
// shares.
//
// The component is synchronous: a request returns once it has ended (requestDone has been
// emitted by then), while the component's own wait lets timers, sockets and window messages
// run. Nothing here waits a second time. A request the component refused, because it came
// from inside another request's wait, returns at once with that reason: the other request
// can only end once this one has returned.
class RequestChannel : public QObject {
    Q_OBJECT
public:
    explicit RequestChannel(QObject *parent = nullptr);

    TFtpClient &Ftp() { return ftp_; }
    const TFtpClient &Ftp() const { return ftp_; }
    QRecursiveMutex &Lock() { return lock_; }

    // Runs one request of the component (`call` returns its bool) and says what came of it.
    template <typename Call> RequestResult Run(Call call) {
        const bool ok = call();
        return LastResult(ok);
    }
    // What the component says of the request that ended last, which returned `ok`.
    RequestResult LastResult(bool ok) const;

signals:
    // A request of the component ended (each file of an operation is one).
    void requestDone();

private:
    TFtpClient ftp_;
    QRecursiveMutex lock_;
};
