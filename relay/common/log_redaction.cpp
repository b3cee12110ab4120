#include "relay/common/log_redaction.h"

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"' || c == '\'';
}

// The word with its user part hidden, when it has one.
std::string Redacted(std::string_view word) {
    const std::size_t at = word.rfind('@');
    if (at == std::string_view::npos)
        return std::string(word);
    const std::size_t scheme = word.find("://");
    const std::size_t start = scheme != std::string_view::npos && scheme < at ? scheme + 3 : 0;
    const std::string_view user = word.substr(start, at - start);
    const bool named = scheme != std::string_view::npos && scheme < at;
    if (user.empty() || (!named && user.find(':') == std::string_view::npos))
        return std::string(word);
    return std::string(word.substr(0, start)) + "****" + std::string(word.substr(at));
}

} // namespace

std::string WithoutUserInfo(std::string_view line) {
    std::string result;
    result.reserve(line.size());
    std::size_t at = 0;
    while (at < line.size()) {
        if (IsSpace(line[at])) {
            result += line[at++];
            continue;
        }
        std::size_t end = at;
        while (end < line.size() && !IsSpace(line[end]))
            ++end;
        result += Redacted(line.substr(at, end - at));
        at = end;
    }
    return result;
}
