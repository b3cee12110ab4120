#pragma once

#include <QString>

class StorageSession;
struct SiteReply;

// The relay's address for a stream request: "http://127.0.0.1:1501/" and the token for the
// relay on its usual port.
inline QString StreamAddress(int relayPort, const QString &token) {
    return QStringLiteral("http://127.0.0.1:%1/").arg(relayPort) + token;
}

// Asks the server for a stream token for the remote path ("STREAM"); empty, with the log
// line "STREAM failed", when the server refuses or the reply has no token that can stand
// in an address as it is (letters, digits, "-", ".", "_" and "~", at most 256).
QString RequestStreamToken(StorageSession &session, const QString &remotePath);
// The token of a STREAM reply, checked and logged as RequestStreamToken says.
QString StreamTokenOf(const SiteReply &reply);
// Ends the server's side of a stream ("PLKILL") and logs the outcome; true on 200.
bool KillStream(StorageSession &session, const QString &token);
// Logs the outcome of a PLKILL; true on 200.
bool LogKillReply(const QString &token, int code);
