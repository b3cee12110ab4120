/*
 * Reads the settings file in the program's folder, lays the overrides over it and settles which
 * cache folder is used. ReadConfigFile takes the first choice of CacheFolderFor, has
 * PrepareCacheFolder create and check it, and turns to the per-user folder if that fails.
 * ReadRelayServer reads the same file on its own and shares no state with the rest.
 */
#include "core/util/config.h"

#include "core/util/config_overrides.h"
#include "core/util/key_table.h"
#include "core/util/log.h"
#include "core/util/message_box.h"
#include "core/util/process_services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

QString ReadRelayServer(const QProcessEnvironment &environment) {
    const QString path = ProgramFolder() + QLatin1String(kConfigFileName);
    KeyTable shipped;
    // A missing file is reported but does not end the lookup, so an override can still supply the
    // value.
    if (!QFileInfo::exists(path) || !shipped.LoadFile(path))
        ReportMissingFile(path, false);
    const KeyTable table = WithConfigOverrides(shipped, environment);
    const QString *value = table.Find(QStringLiteral("xpn"));
    return value ? *value : QString();
}

QString ExpandEnvironment(const QString &text, const QProcessEnvironment &environment) {
    // A "$" without a name behind it, as in "$5", does not match and stays as written.
    static const QRegularExpression reference(
        QStringLiteral(R"(\$(?:\{([A-Za-z_][A-Za-z0-9_]*)\}|([A-Za-z_][A-Za-z0-9_]*)))"));
    QString result;
    qsizetype last = 0;
    auto it = reference.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        result += QStringView(text).mid(last, match.capturedStart() - last);
        const QString name = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
        // An unset variable becomes empty text. Inserted values are not searched again, so a "$"
        // inside one stays: "$HOME/x" with HOME=/home/u gives "/home/u/x".
        result += environment.value(name);
        last = match.capturedEnd();
    }
    result += QStringView(text).mid(last);
    return result;
}

QString CacheFolderFor(const QProcessEnvironment &environment, const QString &cacheValue) {
    // The environment outranks the file's value, and TEMP outranks TMP: TEMP=/tmp/ gives
    // "/tmp/0_1". The file's value is taken as it stands, without expansion or an added subfolder.
    for (const char *name : {"TEMP", "TMP"}) {
        const QString value = environment.value(QLatin1String(name));
        if (!value.isEmpty())
            return QDir::cleanPath(ExpandEnvironment(value, environment)) + QStringLiteral("/0_1");
    }
    if (!cacheValue.isEmpty())
        return cacheValue;
    return UserCacheFolder(environment);
}

QString UserCacheFolder(const QProcessEnvironment &environment) {
    QString base = environment.value(QStringLiteral("XDG_CACHE_HOME"));
    if (base.isEmpty())
        base = environment.value(QStringLiteral("HOME")) + QStringLiteral("/.cache");
    return QDir::cleanPath(base) + QStringLiteral("/Quorix/0_1");
}

ConfigResult ReadConfigFile(const QProcessEnvironment &environment) {
    Log(QStringLiteral("ReadConfigFile"));
    ConfigResult result;
    QFile file(ProgramFolder() + QLatin1String(kConfigFileName));
    // Tried twice: a file that is being replaced may be missing for a moment.
    if (!file.open(QIODevice::ReadOnly)) {
        if (!file.open(QIODevice::ReadOnly)) {
            result.error = QStringLiteral("Cannot open ") + file.fileName();
            return result;
        }
    }
    // Settings beyond the first 2048 bytes, or behind a zero byte, are not seen here.
    QByteArray head = file.read(2048);
    if (file.error() != QFile::NoError) {
        result.error = QStringLiteral("Cannot read ") + file.fileName();
        return result;
    }
    const qsizetype zero = head.indexOf('\0');
    if (zero >= 0)
        head.truncate(zero);
    const KeyTable table = WithConfigOverrides(KeyTable::FromText(QString::fromUtf8(head)), environment);
    const QString *cache = table.Find(QStringLiteral("cache"));
    result.cacheFolder = CacheFolderFor(environment, cache ? *cache : QString());
    const QString userCache = UserCacheFolder(environment);
    // PrepareCacheFolder creates one level only, so the parents are made here, but just for the
    // per-user folder; the parent of any other choice must exist already.
    if (result.cacheFolder == userCache)
        QDir().mkpath(QFileInfo(result.cacheFolder).absolutePath());
    if (PrepareCacheFolder(result.cacheFolder, &result.error)) {
        result.ok = true;
        return result;
    }
    Log(result.error);
    // The per-user folder was the first choice already, so nothing is left to try and its error
    // stands.
    if (result.cacheFolder == userCache)
        return result;
    // A shared TEMP may hold another user's "0_1": the per-user cache serves instead.
    Log(QStringLiteral("Using the per-user cache folder \"%1\" instead").arg(userCache));
    result.cacheFolder = userCache;
    // The first folder's error is logged above and must not remain in a result that succeeds.
    result.error.clear();
    QDir().mkpath(QFileInfo(userCache).absolutePath());
    if (!PrepareCacheFolder(userCache, &result.error)) {
        Log(result.error);
        return result;
    }
    result.ok = true;
    return result;
}

bool PrepareCacheFolder(const QString &folder, QString *error) {
    const QByteArray path = QFile::encodeName(folder);
    // An existing folder is no failure here, but it has to pass the same checks below as a new
    // one.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        *error = QStringLiteral("The cache folder \"%1\" cannot be created: %2")
                     .arg(folder, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    struct stat info {};
    // lstat looks at a link itself instead of its target, so the type tested is that of the entry
    // at this path.
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        *error = QStringLiteral("The cache folder \"%1\" is not a folder.").arg(folder);
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        *error =
            QStringLiteral("The cache folder \"%1\" belongs to another user; it is not used.").arg(folder);
        return false;
    }
    // Any right for group or others refuses the folder: 0755 & 077 leaves 055, while 0700 & 077
    // leaves 0. The mode is not corrected, only reported.
    if ((info.st_mode & 077) != 0) {
        *error =
            QStringLiteral("The cache folder \"%1\" is open to other users; it is not used.").arg(folder);
        return false;
    }
    return true;
}
