#include "relay/discovery/proxy_discovery.h"

#include "relay/discovery/pac_answer.h"
#include "relay/discovery/pac_evaluate.h"
#include "relay/discovery/pac_loader.h"
#include "relay/discovery/pac_log.h"

namespace {

// What the store's proxy script answers for the server; no proxies when there is no
// usable script.
PacAnswer AskProxyScript(const std::string &autoConfigUrl, const std::string &serverHost) {
    const auto location = ParseAutoConfigUrl(autoConfigUrl);
    if (!location) {
        LogPacProblem("AutoConfigURL names no script: " + autoConfigUrl);
        return {};
    }
    const std::string script = StripTrailingControls(LoadPacScript(location->host, location->path));
    if (script.empty())
        return {};
    return ParsePacAnswer(EvaluatePac(script, serverHost));
}

// Steps through one store; true when discovery ends with it.
bool DiscoverFromStore(const InternetSettings &store, bool machineStore, const std::string &serverHost,
                       DiscoveryResult &result) {
    if (!store.autoConfigUrl.empty()) {
        const PacAnswer answer = AskProxyScript(store.autoConfigUrl, serverHost);
        if (answer.NamesProxy()) {
            if (!answer.proxies.empty()) {
                result.settings.httpHost = answer.proxies.front().host;
                result.settings.httpPort = answer.proxies.front().port;
            }
            if (!answer.socks.empty()) {
                result.settings.socksHost = answer.socks.front().host;
                result.settings.socksPort = answer.socks.front().port;
            }
            result.mode = ConnectMode::TryProxies;
            return true;
        }
    }
    if (store.proxyEnable == 0) {
        if (machineStore)
            result.mode = ConnectMode::Direct;
        return machineStore;
    }
    ApplyProxyServer(store.proxyServer, result.settings);
    const bool anyProxy = !result.settings.httpHost.empty() || !result.settings.socksHost.empty();
    result.mode = anyProxy ? ConnectMode::TryProxies : ConnectMode::Direct;
    return true;
}

} // namespace

DiscoveryResult DiscoverFromStores(const std::optional<InternetSettings> &user,
                                   const std::optional<InternetSettings> &machine,
                                   const std::string &serverHost) {
    DiscoveryResult result;
    if (user && DiscoverFromStore(*user, false, serverHost, result))
        return result;
    if (machine)
        DiscoverFromStore(*machine, true, serverHost, result);
    return result;
}

void DiscoverProxies(const std::string &serverHost) {
    const DiscoveryResult result =
        DiscoverFromStores(ReadUserInternetSettings(), ReadMachineInternetSettings(), serverHost);
    GlobalProxySettings() = result.settings;
    GlobalConnectMode() = result.mode;
}
