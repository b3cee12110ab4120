#include "relay/discovery/pac_loader.h"

#include "relay/discovery/pac_log.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

class Socket {
public:
    Socket() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {}
    ~Socket() {
        if (fd_ >= 0)
            close(fd_);
    }
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

int MillisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool WaitFor(int fd, short events, Clock::time_point deadline) {
    pollfd entry{fd, events, 0};
    int ready;
    do {
        ready = poll(&entry, 1, MillisecondsLeft(deadline));
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

bool ConnectWithin(int fd, std::uint32_t address, int port, std::chrono::milliseconds limit) {
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<std::uint16_t>(port));
    target.sin_addr.s_addr = htonl(address);
    if (connect(fd, reinterpret_cast<const sockaddr *>(&target), sizeof target) == 0)
        return true;
    if (errno != EINPROGRESS || !WaitFor(fd, POLLOUT, Clock::now() + limit))
        return false;
    int error = 0;
    socklen_t length = sizeof error;
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

bool SendAll(int fd, std::string_view data, Clock::time_point deadline) {
    while (!data.empty()) {
        const ssize_t sent = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            data.remove_prefix(static_cast<std::size_t>(sent));
        } else if (sent < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!WaitFor(fd, POLLOUT, deadline))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// Reads until the server closes, the limit of bytes is reached or time runs out; what
// arrived before a time-out still counts.
std::string ReceiveUpTo(int fd, std::size_t limit, Clock::time_point deadline) {
    std::string received;
    char buffer[4096];
    while (received.size() < limit) {
        const ssize_t got = recv(fd, buffer, std::min(sizeof buffer, limit - received.size()), 0);
        if (got > 0) {
            received.append(buffer, static_cast<std::size_t>(got));
        } else if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!WaitFor(fd, POLLIN, deadline)) {
                LogPacProblem("the script server did not finish its reply in time");
                break;
            }
        } else {
            break;
        }
    }
    return received;
}

// "name" or "name:port"; the port defaults to 80.
bool SplitHostPort(const std::string &host, std::string &name, int &port) {
    const std::size_t colon = host.rfind(':');
    name = host.substr(0, colon);
    port = 80;
    if (colon != std::string::npos) {
        const std::string digits = host.substr(colon + 1);
        if (digits.empty() || digits.size() > 5 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        port = std::stoi(digits);
    }
    return !name.empty() && port > 0 && port <= 65535;
}

std::string LoadFromFile(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        LogPacProblem("cannot open proxy script file " + path);
        return {};
    }
    std::string text(kPacMaxFileScript, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    return text;
}

std::string LoadFromWeb(const std::string &host, const std::string &path, HostResolver &resolver,
                        const PacFetchLimits &limits) {
    std::string name;
    int port = 0;
    if (!SplitHostPort(host, name, port)) {
        LogPacProblem("not a script server address: " + host);
        return {};
    }
    const auto address = ResolveIPv4(resolver, name);
    if (!address) {
        LogPacProblem("cannot resolve script server " + name);
        return {};
    }
    Socket socket;
    if (socket.fd() < 0 || !ConnectWithin(socket.fd(), *address, port, limits.connect)) {
        LogPacProblem("cannot connect to script server " + host);
        return {};
    }
    const auto deadline = Clock::now() + limits.transfer;
    if (!SendAll(socket.fd(), "GET " + path + "\r\n\r\n", deadline)) {
        LogPacProblem("cannot send the script request to " + host);
        return {};
    }
    return PacScriptFromReply(ReceiveUpTo(socket.fd(), kPacMaxWebScript, deadline));
}

} // namespace

std::optional<PacScriptLocation> ParseAutoConfigUrl(std::string_view value) {
    if (const std::size_t at = value.find("file://"); at != std::string_view::npos) {
        const std::string_view path = value.substr(at + 7);
        if (path.empty())
            return std::nullopt;
        return PacScriptLocation{"", std::string(path)};
    }
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    if (value.empty())
        return std::nullopt;
    if (value[0] == '\\' || value[0] == '/' || (value.size() > 1 && value[1] == ':'))
        return PacScriptLocation{"", std::string(value)};
    if (const std::size_t at = value.find("http://"); at != std::string_view::npos)
        value.remove_prefix(at + 7);
    const std::size_t slash = value.find('/');
    const std::string_view host = value.substr(0, slash);
    if (host.empty())
        return std::nullopt;
    return PacScriptLocation{std::string(host),
                             slash == std::string_view::npos ? "/" : std::string(value.substr(slash))};
}

std::string LoadPacScript(const std::string &host, const std::string &path) {
    SystemResolver resolver;
    return LoadPacScript(host, path, resolver);
}

std::string LoadPacScript(const std::string &host, const std::string &path, HostResolver &resolver,
                          const PacFetchLimits &limits) {
    return host.empty() ? LoadFromFile(path) : LoadFromWeb(host, path, resolver, limits);
}

std::string PacScriptFromReply(std::string_view reply) {
    if (!reply.starts_with("HTTP/"))
        return std::string(reply);
    // The header ends at the first empty line, with or without carriage returns.
    const std::size_t crlf = reply.find("\r\n\r\n");
    const std::size_t lf = reply.find("\n\n");
    std::size_t bodyStart = std::string_view::npos;
    if (crlf != std::string_view::npos && (lf == std::string_view::npos || crlf < lf)) {
        bodyStart = crlf + 4;
    } else if (lf != std::string_view::npos) {
        bodyStart = lf + 2;
    }
    if (bodyStart == std::string_view::npos) {
        LogPacProblem("the script server's reply has no complete header");
        return {};
    }
    const std::size_t space = reply.find(' ');
    if (space == std::string_view::npos || space + 1 >= bodyStart || reply[space + 1] != '2') {
        const std::string_view statusLine = reply.substr(0, reply.find_first_of("\r\n"));
        LogPacProblem("the script server answered " + std::string(statusLine));
        return {};
    }
    return std::string(reply.substr(bodyStart));
}

std::string StripTrailingControls(std::string text) {
    while (!text.empty() && (static_cast<unsigned char>(text.back()) < 0x20 || text.back() == 0x7f))
        text.pop_back();
    return text;
}
