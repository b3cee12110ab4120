#include "server_log.h"

#include <arpa/inet.h>
#include <cstdio>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>

void LogLine(const std::string &line) {
    static std::mutex lock;
    const std::lock_guard hold(lock);
    std::fprintf(stderr, "devserver: %s\n", line.c_str());
    std::fflush(stderr);
}

std::string LoggableName(std::string_view name) {
    bool printable = !name.empty() && name.size() <= 64;
    for (unsigned char c : name)
        printable = printable && c > 0x20 && c < 0x7F && c != '"';
    return printable ? "\"" + std::string(name) + "\"" : "(a name that is not printable)";
}

std::string PeerAddressOf(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    char text[INET6_ADDRSTRLEN] = {};
    if (getpeername(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return "(unknown address)";
    if (address.ss_family == AF_INET) {
        const auto &v4 = reinterpret_cast<const sockaddr_in &>(address);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        return std::string(text) + ":" + std::to_string(ntohs(v4.sin_port));
    }
    if (address.ss_family == AF_INET6) {
        const auto &v6 = reinterpret_cast<const sockaddr_in6 &>(address);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        return "[" + std::string(text) + "]:" + std::to_string(ntohs(v6.sin6_port));
    }
    return "(unknown address)";
}
