#pragma once

#include "core/session/sign_in_route.h"

#include <QObject>
#include <QString>
#include <QThread>

class PlayerConnectionWorker;

// The player's own FTP connection, on a thread of its own so that its waits never stack
// with the window's: opened by the first request, closed after an idle time in which no
// stream issued over it plays. Requests run one after another in the order sent; each
// answer comes back as `replied` on the thread that owns this object.
class PlayerConnection : public QObject {
    Q_OBJECT
public:
    static constexpr int kIdleCloseMs = 10000;

    explicit PlayerConnection(QObject *parent = nullptr);
    ~PlayerConnection() override;

    void SetIdleCloseMs(int ms);
    // One raw command line; the answer names the returned id. A sign-in that fails answers
    // every request sent before the failure was known with its code.
    int Send(const SignInRoute &route, const QString &line);
    // While a stream of the token plays, the connection stays: its end would end the token.
    void Hold(const QString &token, bool on);
    // Closes the connection now (a sign-out); the next request opens it again.
    void Close();
    bool IsOpen() const { return open_; }

signals:
    // `code` 0 when no answer came; `text` the last reply line.
    void replied(int id, int code, const QString &text);
    void openChanged(bool open);

private:
    QThread thread_;
    PlayerConnectionWorker *worker_ = nullptr; // lives on thread_, deleted there when it finishes
    int lastId_ = 0;
    bool open_ = false;
};
