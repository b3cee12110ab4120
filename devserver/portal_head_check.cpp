#include "portal_head_check.h"

#include "http_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

namespace {

// HTTP's token characters: method and header names.
bool IsToken(std::string_view text) {
    constexpr std::string_view kMarks = "!#$%&'*+-.^_`|~";
    return !text.empty() && std::all_of(text.begin(), text.end(), [&](unsigned char c) {
        return std::isalnum(c) || kMarks.find(static_cast<char>(c)) != std::string_view::npos;
    });
}

bool IsDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

HeadVerdict Refuse(int status) {
    return {HeadVerdict::Refused, status};
}

// "METHOD SP target SP HTTP/1.x"; 0 when it is.
int RequestLineStatus(std::string_view line) {
    const auto first = line.find(' ');
    const auto second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos)
        return 400;
    const auto target = line.substr(first + 1, second - first - 1);
    const auto version = line.substr(second + 1);
    if (!IsToken(line.substr(0, first)) || target.empty() ||
        std::any_of(target.begin(), target.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; }))
        return 400;
    if (version == "HTTP/1.1" || version == "HTTP/1.0")
        return 0;
    const bool looksLikeVersion = version.size() == 8 && version.starts_with("HTTP/") &&
                                  std::isdigit(static_cast<unsigned char>(version[5])) && version[6] == '.' &&
                                  std::isdigit(static_cast<unsigned char>(version[7]));
    return looksLikeVersion ? 505 : 400;
}

} // namespace

HeadVerdict CheckRequestHead(std::string_view bytes, const HttpLimits &limits) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    bool ended = false;
    while (start < bytes.size() && start <= limits.maxHead) {
        const auto end = bytes.find('\n', start);
        if (end == std::string_view::npos || end + 1 > limits.maxHead)
            break;
        std::string_view line = bytes.substr(start, end - start);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        start = end + 1;
        if (line.empty()) {
            ended = true;
            break;
        }
        lines.push_back(line);
    }
    if (!ended)
        return bytes.size() > limits.maxHead ? Refuse(431) : HeadVerdict{};
    if (lines.empty())
        return Refuse(400);
    if (const int status = RequestLineStatus(lines.front()))
        return Refuse(status);

    int lengths = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto colon = lines[i].find(':');
        if (colon == std::string_view::npos || !IsToken(lines[i].substr(0, colon)))
            return Refuse(400); // also a folded line, which starts with a blank
        if (!EqualsIgnoringCase(lines[i].substr(0, colon), "content-length"))
            continue;
        const auto value = TrimBlanks(lines[i].substr(colon + 1));
        if (++lengths > 1 || !IsDigits(value))
            return Refuse(400);
        std::size_t length = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
        if (ec != std::errc() || length > limits.maxBody)
            return Refuse(413);
    }
    return {HeadVerdict::Whole};
}
