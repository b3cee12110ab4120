#include "relay/sessions/stream_request.h"

std::string StreamTokenOf(std::string_view request, std::size_t maxLength) {
    const std::size_t slash = request.find('/');
    if (slash == std::string_view::npos)
        return {};
    std::size_t end = slash + 1;
    while (end < request.size() && request[end] != ' ' && static_cast<unsigned char>(request[end]) >= 32 &&
           request[end] != 127)
        ++end;
    const std::string_view path = request.substr(slash + 1, end - slash - 1);
    if (path.size() < 2)
        return {};
    return std::string(path.substr(0, path.size() - 2).substr(0, maxLength));
}
