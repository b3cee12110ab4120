#pragma once

#include <QString>

struct FtpSettings;

// Where and as whom a connection of the window signs in: the window's relay and account, and
// the system's FTP proxy once a sign-in found no relay's server answering (the sign-in's
// fallback). The window's session, the transfer connection and the player's connection all
// go the same way.
struct SignInRoute {
    int relayPort = 0;
    QString userName;
    QString password;
    QString proxyText; // "host:port" of an FTP proxy, empty for none

    // The FTP component's host, port, account and proxy for this route.
    void ApplyTo(FtpSettings &settings) const;
    bool operator==(const SignInRoute &) const = default;
};
