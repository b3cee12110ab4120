#include "core/player/player_connection.h"

#include "core/player/player_connection_worker.h"
#include "core/util/log.h"

namespace {

// The player's requests are single short lines: a server that does not answer one within
// this time is not going to, and the track is better given up than waited for.
constexpr int kRequestTimeoutSeconds = 15;

} // namespace

PlayerConnection::PlayerConnection(QObject *parent) : QObject(parent), worker_(new PlayerConnectionWorker) {
    thread_.setObjectName(QStringLiteral("player connection"));
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::started, worker_, &PlayerConnectionWorker::Start);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    connect(worker_, &PlayerConnectionWorker::replied, this, &PlayerConnection::replied);
    // Logged here: the log's observers (tests) live on this thread.
    connect(worker_, &PlayerConnectionWorker::logged, this, [](const QString &line) { Log(line); });
    connect(worker_, &PlayerConnectionWorker::openChanged, this, [this](bool open) {
        open_ = open;
        emit openChanged(open);
    });
    thread_.start();
}

// Quitting the thread ends a request that is waiting at once (its wait sees the quit).
PlayerConnection::~PlayerConnection() {
    thread_.quit();
    thread_.wait();
}

void PlayerConnection::SetIdleCloseMs(int ms) {
    QMetaObject::invokeMethod(worker_, [worker = worker_, ms] { worker->SetIdleCloseMs(ms); });
}

int PlayerConnection::Send(const SignInRoute &route, const QString &line) {
    const int id = ++lastId_;
    QMetaObject::invokeMethod(worker_,
                              [worker = worker_, id, route, line] { worker->Send(id, route, line); });
    return id;
}

void PlayerConnection::Hold(const QString &token, bool on) {
    QMetaObject::invokeMethod(worker_, [worker = worker_, token, on] { worker->Hold(token, on); });
}

void PlayerConnection::Close() {
    QMetaObject::invokeMethod(worker_, [worker = worker_] { worker->Close(); });
}

// ---- on the connection's thread ------------------------------------------------------------

PlayerConnectionWorker::~PlayerConnectionWorker() = default;

void PlayerConnectionWorker::Start() {
    ftp_ = std::make_unique<TFtpClient>();
    idle_ = std::make_unique<QTimer>();
    idle_->setSingleShot(true);
    connect(idle_.get(), &QTimer::timeout, this, &PlayerConnectionWorker::CloseIfIdle);
    connect(ftp_.get(), &TFtpClient::sessionClosed, this, [this] {
        if (signedInAs_) {
            signedInAs_.reset();
            held_.clear();
            emit openChanged(false);
        }
    });
}

void PlayerConnectionWorker::SetIdleCloseMs(int ms) {
    idleCloseMs_ = ms;
}

int PlayerConnectionWorker::SignIn(const SignInRoute &route) {
    if (signedInAs_ == route && ftp_->Connected())
        return 230;
    Disconnect();
    FtpSettings &settings = ftp_->Settings();
    route.ApplyTo(settings);
    settings.timeoutSeconds = kRequestTimeoutSeconds;
    if (!ftp_->Connect() || ftp_->StatusCode() != 230) {
        const int code = ftp_->StatusCode();
        emit logged(QStringLiteral("Player connection not opened: ") +
                    (ftp_->LastError().isEmpty() ? ftp_->LastResponse() : ftp_->LastError()));
        ftp_->Close();
        return code == 230 ? 0 : code;
    }
    emit logged(QStringLiteral("Player connection opened"));
    signedInAs_ = route;
    emit openChanged(true);
    return 230;
}

void PlayerConnectionWorker::Send(int id, const SignInRoute &route, const QString &line) {
    queue_.append({id, route, line});
    if (running_)
        return;
    running_ = true;
    idle_->stop();
    while (!queue_.isEmpty())
        Run(queue_.takeFirst());
    running_ = false;
    if (signedInAs_)
        idle_->start(idleCloseMs_);
}

void PlayerConnectionWorker::Run(const Request &request) {
    const int signIn = SignIn(request.route);
    if (signIn != 230) {
        emit replied(request.id, signIn, ftp_->LastResponse().section(QLatin1Char('\n'), -1));
        return;
    }
    emit logged(QStringLiteral("Player connection: ") + request.line);
    const bool answered = ftp_->Quote(request.line) || ftp_->StatusCode() != 0;
    const QString reply = answered ? ftp_->LastResponse().section(QLatin1Char('\n'), -1) : QString();
    emit logged(QStringLiteral("Player connection: ftp.LastResponse = ") + reply);
    emit replied(request.id, answered ? ftp_->StatusCode() : 0, reply);
}

void PlayerConnectionWorker::Hold(const QString &token, bool on) {
    if (on)
        held_.insert(token);
    else if (held_.remove(token) && held_.isEmpty() && signedInAs_ && !running_)
        idle_->start(idleCloseMs_);
}

void PlayerConnectionWorker::CloseIfIdle() {
    if (held_.isEmpty() && !running_)
        Close();
}

void PlayerConnectionWorker::Close() {
    idle_->stop();
    // What still waits would sign in again with what may be no longer valid: unanswered.
    for (const Request &request : std::exchange(queue_, {}))
        emit replied(request.id, 0, QString());
    Disconnect();
}

void PlayerConnectionWorker::Disconnect() {
    held_.clear();
    if (!signedInAs_)
        return;
    signedInAs_.reset();
    if (ftp_->Connected())
        ftp_->Quit();
    ftp_->Close();
    emit logged(QStringLiteral("Player connection closed"));
    emit openChanged(false);
}
