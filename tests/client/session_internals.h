#pragma once

#include "core/ftp/ftp_client.h"
#include "core/session/storage_session.h"

// What tests look at inside a session: the FTP component (its commands, settings and
// state), the two timers and the proxy fallback. Product code goes through the session's
// own calls.
struct SessionInternals {
    static TFtpClient &Ftp(StorageSession &session) { return session.ftp_; }
    static QTimer &AliveTimer(StorageSession &session) { return session.upkeep_.alive_; }
    static QTimer &StatusTimer(StorageSession &session) { return session.upkeep_.status_; }
    // The FTP proxy a failed sign-in found in the system's settings.
    static void SetProxyText(StorageSession &session, const QString &text) { session.proxyText_ = text; }
};
