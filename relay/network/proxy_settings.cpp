#include "relay/network/proxy_settings.h"

ProxySettings &GlobalProxySettings() {
    static ProxySettings settings;
    return settings;
}

std::atomic<ConnectMode> &GlobalConnectMode() {
    static std::atomic<ConnectMode> mode{ConnectMode::Undetermined};
    return mode;
}
