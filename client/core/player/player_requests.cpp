/*
 * Sends token and tag requests over the window's session, where the answer is there when the call
 * returns, or over the player's own connection, where it comes later. For the latter, the id from
 * Send is the key under which a callback waits in waiting_ until OnConnectionReply takes it out.
 * connectionTokens_ remembers which tokens came that way and so decides where a kill is sent.
 * Kills meant for a busy window session are parked in windowKills_ and go out after one of its
 * requests has finished.
 */
#include "core/player/player_requests.h"

#include "core/player/stream_commands.h"
#include "core/session/storage_session.h"
#include "core/util/log.h"
#include "core/util/tables.h"

#include <QTimer>

namespace {

constexpr int kTooManySessions = 533;

} // namespace

PlayerRequests::PlayerRequests(StorageSession &session, QObject *parent)
    : QObject(parent), session_(session) {
    connect(&connection_, &PlayerConnection::replied, this, &PlayerRequests::OnConnectionReply);
    // A request of the window's that ended may have been its last: the kills held back go
    // out once the loop that waited for it has returned.
    connect(&session_, &StorageSession::requestFinished, this,
            [this] { QTimer::singleShot(0, this, &PlayerRequests::FlushWindowKills); });
    // A token is known only to the session that issued it, so once that session is gone the parked
    // kills have nowhere to go and are dropped.
    const auto closeOwn = [this] {
        windowKills_.clear();
        connectionTokens_.clear();
        connection_.Close();
    };
    connect(&session_, &StorageSession::signedOut, this, closeOwn);
    connect(&session_, &StorageSession::disconnected, this, closeOwn);
}

bool PlayerRequests::WindowSessionFree() const {
    return session_.IsSignedIn() && session_.Idle() &&
           session_.MayStartOperation() != StorageSession::OperationGate::Refused;
}

void PlayerRequests::RequestToken(const QString &path, TokenDone done) {
    // Not signed in (a lost connection): the window's session says why, as it always did.
    if (WindowSessionFree() || !session_.IsSignedIn()) {
        // Runs `done` before returning. The refusal stays empty on this way, so a failure shows
        // the player's general text.
        done(RequestStreamToken(session_, path), QString());
        return;
    }
    Log(QStringLiteral("STREAM over the player's connection"));
    const int id = connection_.Send(session_.Route(), QStringLiteral("SITE STREAM ") + path);
    waiting_.insert(id, [this, done](int code, const QString &text) {
        const QString token = StreamTokenOf(SiteReply{code, text, {}});
        if (!token.isEmpty()) {
            // Marks where the token came from, so that KillStream ends it over the same
            // connection. The hold lasts until the token is killed or forgotten.
            connectionTokens_.insert(token);
            connection_.Hold(token, true);
        }
        done(token, code == kTooManySessions ? GetText(QStringLiteral("player.refused")) : QString());
    });
}

void PlayerRequests::OnConnectionReply(int id, int code, const QString &text) {
    // Taken out before it is called, because a callback may send the next request and add to
    // waiting_ itself. An unknown id gives an empty function, which is skipped.
    const auto call = waiting_.take(id);
    if (call)
        call(code, text);
}

void PlayerRequests::KillStream(const QString &token) {
    if (token.isEmpty())
        return;
    if (connectionTokens_.remove(token)) {
        const int id = connection_.Send(session_.Route(), QStringLiteral("SITE PLKILL ") + token);
        waiting_.insert(id, [this, token](int code, const QString &) {
            LogKillReply(token, code);
            // Released only when the reply is in, so the connection stays held while the kill is
            // under way.
            connection_.Hold(token, false);
        });
    } else if (WindowSessionFree()) {
        ::KillStream(session_, token);
    } else {
        windowKills_ << token;
    }
}

void PlayerRequests::FlushWindowKills() {
    // The session is checked again before each kill, as it may have become busy meanwhile.
    // takeFirst removes the token before sending, so a nested call cannot send it twice.
    while (!windowKills_.isEmpty() && WindowSessionFree())
        ::KillStream(session_, windowKills_.takeFirst());
}

void PlayerRequests::ForgetStream(const QString &token) {
    if (connectionTokens_.remove(token))
        connection_.Hold(token, false);
}

void PlayerRequests::FetchTags(const QStringList &paths) {
    // Chooses as RequestToken does: a session that is not signed in still takes the requests
    // itself.
    if (!WindowSessionFree() && session_.IsSignedIn()) {
        FetchTagsOverConnection(paths);
        return;
    }
    for (const QString &path : paths) {
        const SiteReply reply = session_.SendSiteCommand(QStringLiteral("GETID3"), path);
        // Drops the four characters "200 " in front of the fields.
        if (reply.code == 200)
            emit tagsRead(path, reply.text.mid(4));
    }
}

// One at a time: a stream request in between waits for one answer, not for the whole list.
void PlayerRequests::FetchTagsOverConnection(QStringList paths) {
    if (paths.isEmpty())
        return;
    const QString path = paths.takeFirst();
    const int id = connection_.Send(session_.Route(), QStringLiteral("SITE GETID3 ") + path);
    // The callback carries the remaining paths: of three, the first is sent and the other two wait
    // in the capture. A code such as 550 skips just this track and the chain goes on.
    waiting_.insert(id, [this, path, paths](int code, const QString &text) {
        if (code == 200)
            emit tagsRead(path, text.mid(4));
        // A refused or lost connection would refuse the rest as well.
        if (code != 0 && code != kTooManySessions)
            FetchTagsOverConnection(paths);
    });
}
