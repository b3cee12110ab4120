#include "proxy_discovery.h"

#include "proxy_settings.h"

// No settings store is read yet: the relay starts with no proxies and settles the
// mode at its first connection.
void DiscoverProxies(const std::string &) {
    GlobalProxySettings() = ProxySettings{};
    GlobalConnectMode() = ConnectMode::Undetermined;
}
