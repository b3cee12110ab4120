#pragma once

#include "core/session/request_result.h"

#include <QString>

class StorageSession;

// Copies on the server itself: no bytes travel through the client.
class ServerCopy {
public:
    // A folder never holds this many copies of one entry; the search for a free name
    // stops there.
    static constexpr int kMaxCopyNames = 1000;

    explicit ServerCopy(StorageSession &session) : session_(session) {}

    // "SITE CPFR <source>", and only after a 200 "SITE CPTO <destination>": a folder path
    // ending in "/" (the same name inside it) or a full new path. The last reply: 200 when
    // both said so.
    SiteReply CopyOnServer(const QString &source, const QString &destination);
    // Copies `folder` + `name` inside `folder` (which ends in "/") under the first free
    // name "<copyof> <name>", "<copyofparam 2> <name>", ... where `displayName` is the
    // name as the user reads it. The name used, empty when none was free, and the copy's reply.
    struct NamedCopy {
        QString name;
        SiteReply reply;
    };
    NamedCopy CopyWithNewName(const QString &folder, const QString &name, const QString &displayName);

private:
    StorageSession &session_;
};
