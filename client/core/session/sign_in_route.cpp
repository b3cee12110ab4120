#include "core/session/sign_in_route.h"

#include "core/ftp/ftp_client.h"
#include "core/util/system_proxy.h"

void SignInRoute::ApplyTo(FtpSettings &settings) const {
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = QString::number(relayPort);
    settings.userName = userName;
    settings.password = password;
    settings.connectionType = proxyText.isEmpty() ? FtpConnectionType::Direct : FtpConnectionType::FtpProxy;
    settings.proxyHost = proxyText.section(QLatin1Char(':'), 0, 0);
    settings.proxyPort = proxyText.isEmpty() ? 0 : ProxyPortOf(proxyText);
}
