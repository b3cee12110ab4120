#include "relay/network/server_connection.h"

#include "relay/common/relay_debug.h"
#include "relay/network/credentials.h"
#include "relay/network/proxy_answer.h"
#include "relay/network/proxy_settings.h"
#include "relay/network/socket_io.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

namespace {

// Proxies get this long for each piece of an answer.
constexpr int kProxyAnswerWaitMs = 30000;
constexpr std::size_t kMaxHttpAnswer = 8192;

struct ProxyAddress {
    in_addr address{};
    std::uint16_t port = 0;
};

// The settled mode and the proxy it goes through change together under this lock: a
// proxy that succeeds after another method has settled must not replace its address.
std::mutex settleMutex;
std::optional<ProxyAddress> rememberedProxy;

bool IsFinal(ConnectMode mode) {
    return mode != ConnectMode::Undetermined && mode != ConnectMode::TryProxies;
}

// The mode only moves forward, and a final mode is never left: when another thread
// settled first, its mode and its proxy stay.
void Settle(ConnectMode settled, std::optional<ProxyAddress> proxy = std::nullopt) {
    std::lock_guard lock(settleMutex);
    if (IsFinal(GlobalConnectMode().load()))
        return;
    rememberedProxy = proxy;
    GlobalConnectMode() = settled;
}

std::optional<ProxyAddress> RememberedProxyOf(ConnectMode method) {
    std::lock_guard lock(settleMutex);
    if (GlobalConnectMode().load() != method)
        return std::nullopt;
    return rememberedProxy;
}

// The proxy to use: the remembered one once the mode names this method, else resolved.
std::optional<ProxyAddress> ProxyFor(ConnectMode method, const std::string &host, int port, int waitMs) {
    if (auto remembered = RememberedProxyOf(method))
        return remembered;
    const auto address = ResolveIPv4(host, waitMs);
    if (!address || port < 1 || port > 65535)
        return std::nullopt;
    return ProxyAddress{*address, static_cast<std::uint16_t>(port)};
}

int Finish(int fd) {
    EnableKeepAlive(fd);
    return fd;
}

int ConnectDirect(const std::string &host, int port, int waitMs) {
    const auto address = ResolveIPv4(host, waitMs);
    if (!address)
        return -1;
    const int fd = ConnectIPv4(*address, static_cast<std::uint16_t>(port), waitMs);
    return fd < 0 ? -1 : Finish(fd);
}

std::string ConnectRequest(const std::string &host, int port, const std::string &token) {
    const std::string target = host + ":" + std::to_string(port);
    std::string request = "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n";
    if (!token.empty())
        request += "Authorization: Basic " + token + "\r\nProxy-Authorization: Basic " + token + "\r\n";
    return request + "\r\n";
}

// Reads the proxy's answer up to the end of its header (at most 8192 bytes), so that no
// header byte is left in the stream that the tunnel then carries.
std::string ReadHttpAnswer(int fd) {
    std::string answer;
    char buffer[kMaxHttpAnswer];
    while (answer.size() < kMaxHttpAnswer && answer.find("\r\n\r\n") == std::string::npos) {
        if (!WaitReadable(fd, kProxyAnswerWaitMs))
            break;
        const ssize_t peeked = recv(fd, buffer, kMaxHttpAnswer - answer.size(), MSG_PEEK);
        if (peeked <= 0)
            break;
        std::size_t take = static_cast<std::size_t>(peeked);
        const std::string seen = answer + std::string(buffer, take);
        const std::size_t end = seen.find("\r\n\r\n");
        if (end != std::string::npos)
            take = end + 4 - answer.size();
        if (ReadSome(fd, buffer, take) != static_cast<long>(take))
            break;
        answer.append(buffer, take);
    }
    return answer;
}

// `unanswered` tells that the proxy wanted credentials nobody could give here.
int TryHttpTunnel(const std::string &host, int port, int waitMs, bool *unanswered = nullptr) {
    const ProxySettings &settings = GlobalProxySettings();
    const auto proxy = ProxyFor(ConnectMode::HttpTunnel, settings.httpHost, settings.httpPort, waitMs);
    if (!proxy)
        return -1;
    for (;;) {
        const int fd = ConnectIPv4(proxy->address, proxy->port, waitMs);
        if (fd < 0)
            return -1;
        const std::string answer =
            SendAll(fd, ConnectRequest(host, port, GlobalCredentials().Token())) ? ReadHttpAnswer(fd) : "";
        const auto status = ProxyAnswerStatus(answer);
        const ProxyVerdict verdict = status ? JudgeProxyStatus(*status) : ProxyVerdict::Fail;
        if (verdict == ProxyVerdict::Tunnel) {
            Settle(ConnectMode::HttpTunnel, proxy);
            return Finish(fd);
        }
        CloseSocket(fd);
        if (verdict == ProxyVerdict::Fail) {
            RelayDebug("HTTP proxy refused the tunnel to %s:%d", host.c_str(), port);
            return -1;
        }
        const auto prompt = CurrentCredentialsPrompt();
        if (!prompt || !prompt->Ask(settings.httpHost, GlobalCredentials())) {
            if (unanswered)
                *unanswered = true;
            return -1;
        }
    }
}

void AppendPort(std::vector<std::uint8_t> &message, int port) {
    message.push_back(static_cast<std::uint8_t>(port >> 8 & 0xFF));
    message.push_back(static_cast<std::uint8_t>(port & 0xFF));
}

void AppendAddress(std::vector<std::uint8_t> &message, in_addr address) {
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(&address.s_addr);
    message.insert(message.end(), bytes, bytes + 4);
}

// The target by address, or by name when it did not resolve here (SOCKS 4a).
std::vector<std::uint8_t> Socks4Request(const std::string &host, int port, std::optional<in_addr> target) {
    std::vector<std::uint8_t> message{4, 1};
    AppendPort(message, port);
    if (target) {
        AppendAddress(message, *target);
        message.push_back(0);
    } else {
        message.insert(message.end(), {0, 0, 0, 1, 0});
        message.insert(message.end(), host.begin(), host.end());
        message.push_back(0);
    }
    return message;
}

int TrySocks4(const std::string &host, int port, std::optional<in_addr> target, int waitMs) {
    const ProxySettings &settings = GlobalProxySettings();
    const auto proxy = ProxyFor(ConnectMode::Socks4, settings.socksHost, settings.socksPort, waitMs);
    if (!proxy)
        return -1;
    const int fd = ConnectIPv4(proxy->address, proxy->port, waitMs);
    if (fd < 0)
        return -1;
    const auto request = Socks4Request(host, port, target);
    std::uint8_t answer[8];
    if (SendAll(fd, request.data(), request.size()) &&
        ReadExactly(fd, answer, sizeof answer, kProxyAnswerWaitMs) && answer[0] == 0 && answer[1] == 90) {
        Settle(ConnectMode::Socks4, proxy);
        return Finish(fd);
    }
    CloseSocket(fd);
    return -1;
}

// Reads a SOCKS 5 reply to a connect request whole (its bound address has a variable size);
// true when the proxy granted it.
bool ReadSocks5Reply(int fd) {
    std::uint8_t head[4];
    if (!ReadExactly(fd, head, sizeof head, kProxyAnswerWaitMs) || head[0] != 5)
        return false;
    std::size_t rest = 0;
    if (head[3] == 1) {
        rest = 4 + 2;
    } else if (head[3] == 4) {
        rest = 16 + 2;
    } else if (head[3] == 3) {
        std::uint8_t nameLength = 0;
        if (!ReadExactly(fd, &nameLength, 1, kProxyAnswerWaitMs))
            return false;
        rest = nameLength + 2u;
    } else {
        return false;
    }
    std::uint8_t bound[258];
    return ReadExactly(fd, bound, rest, kProxyAnswerWaitMs) && head[1] == 0;
}

int TrySocks5(const std::string &host, int port, std::optional<in_addr> target, int waitMs) {
    if (!target && host.size() > 255)
        return -1;
    const ProxySettings &settings = GlobalProxySettings();
    const auto proxy = ProxyFor(ConnectMode::Socks5, settings.socksHost, settings.socksPort, waitMs);
    if (!proxy)
        return -1;
    const int fd = ConnectIPv4(proxy->address, proxy->port, waitMs);
    if (fd < 0)
        return -1;
    const std::uint8_t greeting[] = {5, 1, 0};
    std::uint8_t choice[2];
    std::vector<std::uint8_t> request{5, 1, 0};
    if (target) {
        request.push_back(1);
        AppendAddress(request, *target);
    } else {
        request.push_back(3);
        request.push_back(static_cast<std::uint8_t>(host.size()));
        request.insert(request.end(), host.begin(), host.end());
    }
    AppendPort(request, port);
    // The proxy must accept "no authentication" and grant the connection; anything else
    // would leave us with a socket that does not reach the server.
    if (SendAll(fd, greeting, sizeof greeting) &&
        ReadExactly(fd, choice, sizeof choice, kProxyAnswerWaitMs) && choice[0] == 5 && choice[1] == 0 &&
        SendAll(fd, request.data(), request.size()) && ReadSocks5Reply(fd)) {
        Settle(ConnectMode::Socks5, proxy);
        return Finish(fd);
    }
    CloseSocket(fd);
    return -1;
}

int TryProxiesInOrder(const std::string &host, int port, int waitMs) {
    const ProxySettings &settings = GlobalProxySettings();
    bool credentialsUnanswered = false;
    if (!settings.httpHost.empty()) {
        const int fd = TryHttpTunnel(host, port, waitMs, &credentialsUnanswered);
        if (fd >= 0)
            return fd;
    }
    if (!settings.socksHost.empty()) {
        const auto target = ResolveIPv4(host, waitMs);
        int fd = TrySocks4(host, port, target, waitMs);
        if (fd < 0)
            fd = TrySocks5(host, port, target, waitMs);
        if (fd >= 0)
            return fd;
    }
    // A proxy that only lacked credentials is asked again next time: a display or the
    // user's answer may be there by then.
    if (!credentialsUnanswered)
        Settle(ConnectMode::Direct);
    return ConnectDirect(host, port, waitMs);
}

} // namespace

int ConnectToServer(const std::string &host, int port, int waitMs) {
    if (port < 1 || port > 65535)
        return -1;
    switch (GlobalConnectMode().load()) {
    case ConnectMode::Undetermined: {
        if (!ResolveIPv4(host, waitMs))
            return -1;
        const int fd = ConnectDirect(host, port, waitMs);
        if (fd >= 0) {
            Settle(ConnectMode::Direct);
            return fd;
        }
        return TryProxiesInOrder(host, port, waitMs);
    }
    case ConnectMode::TryProxies:
        return TryProxiesInOrder(host, port, waitMs);
    case ConnectMode::Direct:
        return ConnectDirect(host, port, waitMs);
    case ConnectMode::HttpTunnel:
        return TryHttpTunnel(host, port, waitMs);
    case ConnectMode::Socks4:
        return TrySocks4(host, port, ResolveIPv4(host, waitMs), waitMs);
    case ConnectMode::Socks5:
        return TrySocks5(host, port, ResolveIPv4(host, waitMs), waitMs);
    }
    return -1;
}

void ForgetRememberedProxy() {
    std::lock_guard lock(settleMutex);
    rememberedProxy.reset();
}
