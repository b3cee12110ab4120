#include "relay/discovery/settings_store.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

constexpr std::size_t kMaxProxyHostLength = 127;

std::string_view Trim(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return lower;
}

// A decimal port from 1 to 65535 at the start of `text`, read as atoi would (it stops
// at the first non-digit, e.g. at ";").
int LeadingPort(std::string_view text) {
    long value = 0;
    std::size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > 65535)
            return 0;
    }
    return static_cast<int>(value);
}

// "host:port..." into host and port; false when either is missing.
bool ReadHostPort(std::string_view text, std::string &host, int &port) {
    const std::size_t colon = text.find_first_of(":;");
    if (colon == std::string_view::npos || text[colon] != ':')
        return false;
    const std::string_view name = Trim(text.substr(0, colon));
    port = LeadingPort(text.substr(colon + 1));
    if (name.empty() || name.size() > kMaxProxyHostLength || port <= 0)
        return false;
    host = std::string(name);
    return true;
}

void ApplyProtocolEntry(std::string_view value, std::string_view key, std::string &host, int &port) {
    const std::size_t at = value.find(key);
    if (at == std::string_view::npos)
        return;
    std::string foundHost;
    int foundPort = 0;
    if (ReadHostPort(value.substr(at + key.size()), foundHost, foundPort)) {
        host = foundHost;
        port = foundPort;
    }
}

std::optional<std::uint32_t> ParseNumber(std::string_view text) {
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    const unsigned long long value = std::strtoull(std::string(text).c_str(), nullptr, 10);
    if (value > 0xffffffffULL)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// A proxy URL from the environment, "[scheme://][user[:password]@]host[:port][/]", as
// "host:port" when its scheme is one of `schemes` ("" stands for no scheme).
std::optional<std::string> ProxyFromUrl(std::string_view url, std::initializer_list<std::string_view> schemes,
                                        int defaultPort) {
    url = Trim(url);
    std::string scheme;
    if (const std::size_t sep = url.find("://"); sep != std::string_view::npos) {
        scheme = Lower(url.substr(0, sep));
        url.remove_prefix(sep + 3);
    }
    if (std::find(schemes.begin(), schemes.end(), scheme) == schemes.end())
        return std::nullopt;
    url = url.substr(0, url.find('/'));
    if (const std::size_t at = url.rfind('@'); at != std::string_view::npos)
        url.remove_prefix(at + 1);
    std::string_view host = url;
    int port = defaultPort;
    if (const std::size_t colon = url.rfind(':'); colon != std::string_view::npos) {
        host = url.substr(0, colon);
        const std::string_view digits = url.substr(colon + 1);
        port = digits.find_first_not_of("0123456789") == std::string_view::npos ? LeadingPort(digits) : 0;
    }
    if (host.empty() || port <= 0)
        return std::nullopt;
    return std::string(host) + ":" + std::to_string(port);
}

std::optional<std::string> FirstProxyVariable(const EnvironmentLookup &env,
                                              std::initializer_list<const char *> names,
                                              std::initializer_list<std::string_view> schemes,
                                              int defaultPort) {
    for (const char *name : names) {
        const auto value = env(name);
        if (!value || value->empty())
            continue;
        if (auto proxy = ProxyFromUrl(*value, schemes, defaultPort))
            return proxy;
    }
    return std::nullopt;
}

std::optional<std::string> AbsoluteVariable(const EnvironmentLookup &env, const std::string &name) {
    auto value = env(name);
    if (!value || value->empty() || (*value)[0] != '/')
        return std::nullopt;
    return value;
}

} // namespace

std::optional<std::string> ProcessEnvironment(const std::string &name) {
    const char *value = std::getenv(name.c_str());
    if (!value)
        return std::nullopt;
    return std::string(value);
}

InternetSettings ParseInternetSettings(std::string_view text) {
    InternetSettings settings;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        const std::string_view content = Trim(line);
        if (content.empty() || content[0] == '#' || content[0] == ';' || content[0] == '[')
            continue;
        const std::size_t equals = content.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string key = Lower(Trim(content.substr(0, equals)));
        std::string_view value = Trim(content.substr(equals + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.size() > kMaxSettingsText)
            continue;
        if (key == "autoconfigurl") {
            settings.autoConfigUrl = std::string(value);
        } else if (key == "proxyserver") {
            settings.proxyServer = std::string(value);
        } else if (key == "proxyenable") {
            settings.proxyEnable = ParseNumber(value).value_or(0);
        }
    }
    return settings;
}

std::optional<InternetSettings> ReadInternetSettingsFile(const std::filesystem::path &path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return ParseInternetSettings(text.str());
}

std::optional<InternetSettings> SettingsFromProxyEnvironment(const EnvironmentLookup &env) {
    // The relay's connections are TLS-like traffic to port 443, so https_proxy comes first.
    const auto http =
        FirstProxyVariable(env, {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY"}, {"", "http"}, 80);
    const auto socks =
        FirstProxyVariable(env, {"all_proxy", "ALL_PROXY"}, {"socks", "socks4", "socks4a", "socks5"}, 1080);
    if (!http && !socks)
        return std::nullopt;
    InternetSettings settings;
    settings.proxyEnable = 1;
    if (http)
        settings.proxyServer = "http=" + *http;
    if (socks)
        settings.proxyServer += (settings.proxyServer.empty() ? "socks=" : ";socks=") + *socks;
    return settings;
}

std::optional<std::filesystem::path> UserInternetSettingsPath(const EnvironmentLookup &env) {
    if (const auto config = AbsoluteVariable(env, "XDG_CONFIG_HOME"))
        return std::filesystem::path(*config) / "Quorix" / "internet.ini";
    if (const auto home = AbsoluteVariable(env, "HOME"))
        return std::filesystem::path(*home) / ".config" / "Quorix" / "internet.ini";
    return std::nullopt;
}

std::optional<std::filesystem::path> MachineInternetSettingsPath(const EnvironmentLookup &env) {
    std::string dirs = env("XDG_CONFIG_DIRS").value_or("");
    if (dirs.empty())
        dirs = "/etc/xdg";
    std::istringstream list(dirs);
    std::string dir;
    while (std::getline(list, dir, ':')) {
        if (dir.empty() || dir[0] != '/')
            continue;
        const auto path = std::filesystem::path(dir) / "Quorix" / "internet.ini";
        std::error_code error;
        if (std::filesystem::exists(path, error))
            return path;
    }
    return std::nullopt;
}

std::optional<InternetSettings> ReadUserInternetSettings(const EnvironmentLookup &env) {
    const auto path = UserInternetSettingsPath(env);
    std::error_code error;
    if (path && std::filesystem::exists(*path, error))
        return ReadInternetSettingsFile(*path);
    return SettingsFromProxyEnvironment(env);
}

std::optional<InternetSettings> ReadMachineInternetSettings(const EnvironmentLookup &env) {
    const auto path = MachineInternetSettingsPath(env);
    if (!path)
        return std::nullopt;
    return ReadInternetSettingsFile(*path);
}

void ApplyProxyServer(std::string_view value, ProxySettings &settings) {
    if (value.find('=') != std::string_view::npos) {
        ApplyProtocolEntry(value, "http=", settings.httpHost, settings.httpPort);
        ApplyProtocolEntry(value, "socks=", settings.socksHost, settings.socksPort);
        return;
    }
    std::string host;
    int port = 0;
    if (ReadHostPort(value, host, port)) {
        settings.httpHost = settings.socksHost = host;
        settings.httpPort = settings.socksPort = port;
    }
}
