/*
 * Copies an entry with a pair of site commands, and finds a free name by probing numbered
 * candidates in turn.
 */
#include "core/files/server_copy.h"

#include "core/files/clipboard_lines.h"
#include "core/session/storage_session.h"
#include "core/util/log.h"

SiteReply ServerCopy::CopyOnServer(const QString &source, const QString &destination) {
    const SiteReply from = session_.SendSiteCommand(QStringLiteral("CPFR"), source);
    // The refusal itself is returned, and no CPTO goes out without an accepted source.
    if (from.code != 200)
        return from;
    return session_.SendSiteCommand(QStringLiteral("CPTO"), destination);
}

ServerCopy::NamedCopy ServerCopy::CopyWithNewName(const QString &folder, const QString &name,
                                                  const QString &displayName) {
    for (int n = 1; n <= kMaxCopyNames; ++n) {
        const QString candidate = CopyOfName(displayName, n);
        // SIZE answers a negative number, or fails, for a name nothing carries.
        if (session_.RemoteSize(folder + candidate) >= 0)
            continue;
        // The first free name ends the search even when the copy fails, so a filled name alone
        // does not mean success.
        return {candidate, CopyOnServer(folder + name, folder + candidate)};
    }
    Log(QStringLiteral("No free name for a copy of \"%1\" in %2").arg(name, folder));
    return {};
}
