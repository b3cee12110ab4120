#include "relay/discovery/pac_answer.h"

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The decimal number at the start of `text` (leading white space and a sign skipped,
// as atoi does); 0 when there is none or it is larger than any port.
int LeadingPort(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    if (i < text.size() && text[i] == '+')
        ++i;
    long value = 0;
    bool any = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        any = true;
        if (value > 65535)
            return 0;
    }
    return any ? static_cast<int>(value) : 0;
}

// Collects the entries that follow `keyword`. The host runs to the next ":"; it ends
// early at white space or ";", which makes the entry unusable (the next keyword may
// begin right there). For "SOCKS", a version digit glued to the keyword ("SOCKS5")
// belongs to the keyword.
std::vector<PacProxyEntry> CollectEntries(std::string_view answer, std::string_view keyword) {
    std::vector<PacProxyEntry> entries;
    std::size_t at = answer.find(keyword);
    while (at != std::string_view::npos && entries.size() < kPacMaxEntries) {
        std::size_t pos = at + keyword.size();
        if (keyword == "SOCKS" && pos < answer.size() && (answer[pos] == '4' || answer[pos] == '5'))
            ++pos;
        while (pos < answer.size() && IsSpace(answer[pos]))
            ++pos;
        const std::size_t hostStart = pos;
        while (pos < answer.size() && answer[pos] != ':' && answer[pos] != ';' && !IsSpace(answer[pos]))
            ++pos;
        const std::string_view host = answer.substr(hostStart, pos - hostStart);
        if (pos < answer.size() && answer[pos] == ':' && !host.empty() &&
            host.size() <= kPacMaxEntryHostLength) {
            const int port = LeadingPort(answer.substr(pos + 1));
            if (port > 0)
                entries.push_back({std::string(host), port});
        }
        at = answer.find(keyword, hostStart);
    }
    return entries;
}

} // namespace

PacAnswer ParsePacAnswer(std::string_view answer) {
    return {CollectEntries(answer, "PROXY"), CollectEntries(answer, "SOCKS")};
}
