#pragma once

#include "core/session/sign_in_route.h"
#include "core/transfers/transfer_step.h"

#include <QObject>
#include <QThread>
#include <functional>

class TransferWorker;

// The window side of the transfer connection: a thread of its own with an FTP session of
// its own (TransferWorker), so a long transfer never holds the window's session or its
// waits. One step runs at a time; its result comes back on this thread.
class TransferConnection : public QObject {
    Q_OBJECT
public:
    static constexpr int kIdleSignOutMs = 60'000;

    explicit TransferConnection(int idleSignOutMs = kIdleSignOutMs, QObject *parent = nullptr);
    ~TransferConnection() override;

    // The relay's port is known only once the window signed in (a relay of the user's own
    // picks its port then), so it comes with the account.
    void SetRoute(const SignInRoute &route);
    // Runs `step`; `done` gets its result. Refused (false) while another step runs.
    bool Run(const TransferStep &step, std::function<void(const TransferStepResult &)> done);
    bool Running() const { return static_cast<bool>(done_); }
    void Cancel();
    void SignOut();
    bool SignedIn() const { return signedIn_; }

signals:
    void progress(qint64 position);
    void signedInChanged(bool signedIn);

private:
    QThread thread_;
    TransferWorker *worker_; // lives on thread_, deleted when it ends
    std::function<void(const TransferStepResult &)> done_;
    bool signedIn_ = false;
};
