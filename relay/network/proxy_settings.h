#pragma once

#include <atomic>
#include <string>

// How the relay reaches the storage server. Process-wide: proxy discovery sets the
// starting value once, before the listener opens; the first connection that succeeds
// settles it on one of the final modes (Direct and after), which is never left.
enum class ConnectMode : int {
    Undetermined = 0, // nothing known yet: try directly, then any proxies
    TryProxies = 1,   // proxies are configured: try them in order
    Direct = 2,
    HttpTunnel = 3,
    Socks4 = 4,
    Socks5 = 5,
};

// The proxies found by discovery. An empty host means "none".
struct ProxySettings {
    std::string httpHost;
    int httpPort = 0;
    std::string socksHost;
    int socksPort = 0;
};

// The process-wide values. Discovery writes them before any session thread starts;
// afterwards only the mode changes, and only forward.
ProxySettings &GlobalProxySettings();
std::atomic<ConnectMode> &GlobalConnectMode();
