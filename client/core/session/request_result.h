#pragma once

#include <QString>

// What one request on the session did: whether the server accepted it, its last reply (the
// whole text and the status code, 0 when none came) and a local failure (a file that cannot
// be written or read, a lost connection, a request refused because another one runs).
struct RequestResult {
    bool ok = false;
    int code = 0;
    QString reply;
    QString localError;
    qint64 size = -1; // SIZE: the server's number, -1 when it gave none

    explicit operator bool() const { return ok; }
    // Why the request failed, in the words that fit: the local failure or else the reply.
    QString Failure() const { return localError.isEmpty() ? reply : localError; }
};

// What a SITE command or a raw command line got back: the last line of the reply, which is
// what the server's extension commands answer in.
struct SiteReply {
    int code = 0;       // 0 when no reply came
    QString text;       // the whole reply line, code included
    QString localError; // why no reply came

    QString Failure() const { return text.isEmpty() ? localError : text; }
};
