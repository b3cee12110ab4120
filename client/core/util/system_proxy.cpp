#include "core/util/system_proxy.h"

#include "relay/discovery/settings_store.h" // the stores the relay reads

#include <QRegularExpression>

namespace {

constexpr int kFtpPort = 21;

// "http=a:80;ftp=b:2121" gives "b:2121"; a list without an FTP entry gives an empty text.
QString FtpProxyOf(const QString &proxyServer) {
    if (!proxyServer.contains(QLatin1Char('=')))
        return proxyServer.trimmed();
    // A per-protocol list: the "ftp=" entry, up to a blank or the next entry.
    const qsizetype ftp = proxyServer.indexOf(QStringLiteral("ftp="));
    if (ftp < 0)
        return {};
    const QString rest = proxyServer.mid(ftp + 4);
    static const QRegularExpression end(QStringLiteral("[ ;]"));
    const qsizetype stop = rest.indexOf(end);
    return stop < 0 ? rest : rest.left(stop);
}

} // namespace

QString SystemFtpProxyText(const QProcessEnvironment &environment) {
    const EnvironmentLookup lookup = [&environment](const std::string &name) -> std::optional<std::string> {
        const QString key = QString::fromStdString(name);
        // Keeps an unset variable apart from one that is set but empty.
        if (!environment.contains(key))
            return std::nullopt;
        return environment.value(key).toStdString();
    };
    for (const auto &store : {ReadUserInternetSettings(lookup), ReadMachineInternetSettings(lookup)}) {
        // The first enabled store ends the search even if its text yields no FTP proxy.
        if (store && store->proxyEnable != 0)
            return FtpProxyOf(QString::fromStdString(store->proxyServer));
    }
    return {};
}

int ProxyPortOf(const QString &proxyText) {
    const qsizetype colon = proxyText.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return kFtpPort;
    bool ok = false;
    const int port = proxyText.mid(colon + 1).toInt(&ok);
    // "host:3128" gives 3128, while "host:0", "host:70000" and "host:abc" give 21.
    return ok && port > 0 && port <= 65535 ? port : kFtpPort;
}
