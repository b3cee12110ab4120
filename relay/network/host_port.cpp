#include "relay/network/host_port.h"

HostPort SplitHostPort(std::string_view text, int defaultPort) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos)
        return {std::string(text), defaultPort};
    const std::string_view digits = text.substr(colon + 1);
    if (digits.empty() || digits.size() > 5)
        return {std::string(text.substr(0, colon)), defaultPort};
    int port = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return {std::string(text.substr(0, colon)), defaultPort};
        port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535)
        port = defaultPort;
    return {std::string(text.substr(0, colon)), port};
}
