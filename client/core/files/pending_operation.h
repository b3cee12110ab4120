#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

class StorageSession;

// An operation the user asked for (a key, a menu item, a drop) while only background work
// ran: it is carried out as soon as the session says it became idle and lets operations
// start, instead of being lost. It is dropped when one of the user's own operations takes the
// session first, when the session ends, or after a minute. A newer request replaces an older
// one.
class PendingOperation : public QObject {
    Q_OBJECT
public:
    static constexpr int kGiveUpMs = 60000;

    explicit PendingOperation(StorageSession &session, QObject *parent = nullptr);

    // True when the session lets `operation` start now, and the caller goes on with it.
    // False otherwise; when only background work runs, `operation` is kept for later.
    bool StartsNow(std::function<void()> operation);
    // For actions that only need the connection free (a page switch, a walk to a folder):
    // true when a request is out, and `operation` is then kept for after it if that request
    // is background work. False when the caller may go on now.
    bool Deferred(std::function<void()> operation);

private:
    void SessionBecameIdle();
    void GiveUp();

    StorageSession &session_;
    QTimer giveUp_;
    std::function<void()> operation_;
};
