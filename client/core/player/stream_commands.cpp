#include "core/player/stream_commands.h"

#include "core/session/storage_session.h"
#include "core/util/log.h"

namespace {

// The token ends up in the stream address: only characters that stand for themselves in
// a URL path are taken, and no more than a server could sensibly send.
constexpr qsizetype kMaxTokenLength = 256;

bool IsUrlSafeToken(const QString &token) {
    if (token.isEmpty() || token.size() > kMaxTokenLength)
        return false;
    for (const QChar c : token) {
        const char16_t u = c.unicode();
        const bool safe = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                          u == u'-' || u == u'_' || u == u'.' || u == u'~';
        if (!safe)
            return false;
    }
    return true;
}

} // namespace

QString StreamTokenOf(const SiteReply &reply) {
    const QString token =
        reply.code == 200 ? reply.text.section(QLatin1Char(' '), 1, 1, QString::SectionSkipEmpty) : QString();
    if (!IsUrlSafeToken(token)) {
        Log(QStringLiteral("STREAM failed"));
        return {};
    }
    return token;
}

QString RequestStreamToken(StorageSession &session, const QString &remotePath) {
    return StreamTokenOf(session.SendSiteCommand(QStringLiteral("STREAM"), remotePath));
}

bool LogKillReply(const QString &token, int code) {
    const bool killed = code == 200;
    if (killed)
        Log(QStringLiteral("Playlist \"%1\" killed on server").arg(token));
    else
        Log(QStringLiteral("Failed killing playlist \"%1\"").arg(token));
    return killed;
}

bool KillStream(StorageSession &session, const QString &token) {
    return LogKillReply(token, session.SendSiteCommand(QStringLiteral("PLKILL"), token).code);
}
