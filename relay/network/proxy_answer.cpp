#include "relay/network/proxy_answer.h"

std::optional<std::string> ProxyAnswerStatus(std::string_view answer) {
    if (answer.substr(0, 5) != "HTTP/")
        return std::nullopt;
    std::size_t at = answer.find(' ');
    if (at == std::string_view::npos)
        return std::nullopt;
    at = answer.find_first_not_of(' ', at);
    if (at == std::string_view::npos || answer.size() - at < 3)
        return std::nullopt;
    return std::string(answer.substr(at, 3));
}

ProxyVerdict JudgeProxyStatus(std::string_view status) {
    if (status.size() < 3)
        return ProxyVerdict::Fail;
    if (status[0] == '2')
        return ProxyVerdict::Tunnel;
    // 401 and 407: the proxy wants credentials.
    if (status[0] == '4' && (status[2] == '1' || status[2] == '7'))
        return ProxyVerdict::AskCredentials;
    return ProxyVerdict::Fail;
}
