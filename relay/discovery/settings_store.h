#pragma once

#include "relay/network/proxy_settings.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The machine's Internet settings as proxy discovery reads them: a user store and a
// machine store, each giving "AutoConfigURL", "ProxyEnable" and "ProxyServer".
//
// User store: $XDG_CONFIG_HOME/Quorix/internet.ini (default ~/.config/Quorix/internet.ini);
// when that file does not exist, the proxy environment variables stand for it.
// Machine store: Quorix/internet.ini in the first folder of $XDG_CONFIG_DIRS that has one
// (default /etc/xdg).

struct InternetSettings {
    std::string autoConfigUrl;     // empty: none
    std::uint32_t proxyEnable = 0; // missing counts as 0
    std::string proxyServer;       // "host:port" or "http=host:port;socks=host:port"
};

inline constexpr std::size_t kMaxSettingsText = 1024;

using EnvironmentLookup = std::function<std::optional<std::string>(const std::string &name)>;
std::optional<std::string> ProcessEnvironment(const std::string &name);

// "Key=Value" lines; keys are case-insensitive, section headers and "#" or ";" comment
// lines are ignored, a value may be wrapped in double quotes. Longer texts than
// kMaxSettingsText count as missing.
InternetSettings ParseInternetSettings(std::string_view text);
// Nothing when the file cannot be read.
std::optional<InternetSettings> ReadInternetSettingsFile(const std::filesystem::path &path);

// https_proxy or http_proxy (either case) as the HTTP proxy, all_proxy with a socks,
// socks4, socks4a or socks5 scheme as the SOCKS proxy, in the per-protocol form with
// "ProxyEnable" 1. Nothing when no such variable is set.
std::optional<InternetSettings> SettingsFromProxyEnvironment(const EnvironmentLookup &env);

std::optional<std::filesystem::path> UserInternetSettingsPath(const EnvironmentLookup &env);
std::optional<std::filesystem::path> MachineInternetSettingsPath(const EnvironmentLookup &env);

// Nothing when the store is missing.
std::optional<InternetSettings> ReadUserInternetSettings(const EnvironmentLookup &env = ProcessEnvironment);
std::optional<InternetSettings>
ReadMachineInternetSettings(const EnvironmentLookup &env = ProcessEnvironment);

// Reads a "ProxyServer" value into the proxies: with "=" a list per protocol whose
// "http=" and "socks=" entries are used; otherwise "host:port" for both proxies. An
// entry without a port from 1 to 65535 is ignored.
void ApplyProxyServer(std::string_view value, ProxySettings &settings);
