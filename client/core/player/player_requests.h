#pragma once

#include "core/player/player_connection.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <functional>

class StorageSession;
struct SiteReply;

// The player's server requests (stream tokens, their end, tags), on a connection that is
// free: the window's session while nothing else uses it, otherwise the player's own
// connection, so that a track change never waits for or fails on the user's work. A token
// is ended over the session that issued it (the server knows it only there).
class PlayerRequests : public QObject {
    Q_OBJECT
public:
    explicit PlayerRequests(StorageSession &session, QObject *parent = nullptr);

    // `token` empty on failure; `refusal` then the words for the user when the server
    // refused the player's connection. May run before RequestToken returns.
    using TokenDone = std::function<void(const QString &token, const QString &refusal)>;
    void RequestToken(const QString &path, TokenDone done);
    // The stream was stopped: PLKILL, over the issuing session as soon as it is free.
    void KillStream(const QString &token);
    // The stream ended by itself: nothing to send, it only no longer holds a connection.
    void ForgetStream(const QString &token);
    // GETID3 for each path; every answer with status 200 comes as `tagsRead`.
    void FetchTags(const QStringList &paths);

    PlayerConnection &Connection() { return connection_; }

signals:
    void tagsRead(const QString &path, const QString &fields);

private:
    // The window's session has no request in flight and no operation of the user's running.
    bool WindowSessionFree() const;
    void OnConnectionReply(int id, int code, const QString &text);
    void FlushWindowKills();
    void FetchTagsOverConnection(QStringList paths);

    StorageSession &session_;
    PlayerConnection connection_;
    // What each request on the player's connection waits for.
    QHash<int, std::function<void(int code, const QString &text)>> waiting_;
    QSet<QString> connectionTokens_; // issued over the player's connection
    QStringList windowKills_;        // issued over the window's session, busy when they ended
};
