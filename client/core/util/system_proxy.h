#pragma once

#include <QProcessEnvironment>
#include <QString>

// The system's FTP proxy for the sign-in fallback, read from the stores the relay reads:
// the user's internet.ini (or, without that file, the proxy environment variables), then
// the machine's. The first store with ProxyEnable=1 decides: its ProxyServer when that
// names one proxy, or the "ftp=" entry of a per-protocol list. Empty when none.
QString SystemFtpProxyText(const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

// The port of a "host:port" proxy text; 21, the FTP port, when it names none or no valid one.
int ProxyPortOf(const QString &proxyText);
