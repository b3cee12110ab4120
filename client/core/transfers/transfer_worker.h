#pragma once

#include "core/session/sign_in_route.h"
#include "core/transfers/transfer_step.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <memory>

class TFtpClient;

// The transfer connection's own thread side: a second FTP session through the relay, signed
// in when a step needs it and signed out after a while without steps. Its waits run on this
// thread only, so they never stack with the window's. Everything reaches it by queued calls.
class TransferWorker : public QObject {
    Q_OBJECT
public:
    static constexpr int kProgressIntervalMs = 50;

    explicit TransferWorker(int idleSignOutMs);
    ~TransferWorker() override;

public slots:
    // The window's route at the time (the user's relay may have moved since the program
    // started, the sign-in may have fallen back to the system's FTP proxy); a change signs out.
    void SetRoute(const SignInRoute &route);
    void Run(const TransferStep &step);
    // Ends the running step: an upload is cut (the server keeps the part), a download's
    // connection closes. Queued, it runs inside the step's wait.
    void Cancel();
    void SignOut();

signals:
    // Bytes of the running file, those skipped by REST included: about every
    // kProgressIntervalMs, and the last position before `finished`.
    void progress(qint64 position);
    void finished(const TransferStepResult &result);
    void signedInChanged(bool signedIn);

private:
    void EnsureClient();
    bool EnsureSignedIn(TransferStepResult &result);
    void Download(const TransferStep &step, TransferStepResult &result);
    void Upload(const TransferStep &step, TransferStepResult &result);
    void List(const TransferStep &step, TransferStepResult &result);
    void MakeDir(const TransferStep &step, TransferStepResult &result);
    void Conclude(TransferStepResult &result, bool signedIn);
    void Report(qint64 position);
    void ReportPending();

    SignInRoute route_;
    std::unique_ptr<TFtpClient> ftp_; // made on this thread, on first use
    QTimer *idle_ = nullptr;
    int idleSignOutMs_;
    QElapsedTimer reported_;
    qint64 unreported_ = -1; // a position kept back by the reports' pace
    bool cancelled_ = false;
    bool signedIn_ = false;
};
