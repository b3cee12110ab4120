#pragma once

#include "relay/discovery/settings_store.h"
#include "relay/network/proxy_settings.h"

#include <optional>
#include <string>

// Finds out once, at start-up and before the listener opens, how this machine reaches
// the internet: fills GlobalProxySettings() and sets the starting GlobalConnectMode().
// `serverHost` is the host the proxy script is asked about. A proxy script needs the
// script engine: main holds a PacEngineGuard (pac_engine.h) around this call.
void DiscoverProxies(const std::string &serverHost);

struct DiscoveryResult {
    ProxySettings settings;
    ConnectMode mode = ConnectMode::Undetermined;
};

// The discovery itself over the two stores, the user's first (nothing = store missing).
DiscoveryResult DiscoverFromStores(const std::optional<InternetSettings> &user,
                                   const std::optional<InternetSettings> &machine,
                                   const std::string &serverHost);
