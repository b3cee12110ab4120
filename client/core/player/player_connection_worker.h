#pragma once

#include "core/ftp/ftp_client.h"
#include "core/player/player_connection.h"

#include <QList>
#include <QSet>
#include <QTimer>
#include <memory>
#include <optional>

// The part that runs on the connection's thread; its FTP component is made there too.
class PlayerConnectionWorker : public QObject {
    Q_OBJECT
public:
    PlayerConnectionWorker() = default;
    ~PlayerConnectionWorker() override;

    void Start();
    void Send(int id, const SignInRoute &route, const QString &line);
    void Hold(const QString &token, bool on);
    void SetIdleCloseMs(int ms);
    void Close();

signals:
    void replied(int id, int code, const QString &text);
    void openChanged(bool open);
    // A line for the log, written on the owner's thread.
    void logged(const QString &line);

private:
    struct Request {
        int id;
        SignInRoute route;
        QString line;
    };
    // A request's wait lets the next request arrive: it joins the queue, which the first
    // call works off in order.
    void Run(const Request &request);
    // Signs in unless signed in as this account already; the sign-in's code on failure.
    int SignIn(const SignInRoute &route);
    void CloseIfIdle();
    // QUIT and the socket closed; the queue stays.
    void Disconnect();

    std::unique_ptr<TFtpClient> ftp_;
    std::unique_ptr<QTimer> idle_;
    QList<Request> queue_;
    bool running_ = false;
    QSet<QString> held_;
    std::optional<SignInRoute> signedInAs_; // none while closed
    int idleCloseMs_ = PlayerConnection::kIdleCloseMs;
};
