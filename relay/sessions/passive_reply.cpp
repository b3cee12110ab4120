#include "relay/sessions/passive_reply.h"

#include <cstdio>

namespace {

// The decimal number that starts right after position `comma`, up to `end`; spaces may
// precede it. Nothing unless it is 0..255.
std::optional<int> ByteAfter(std::string_view reply, std::size_t comma, std::size_t end) {
    std::size_t at = comma + 1;
    while (at < end && reply[at] == ' ')
        ++at;
    int value = 0;
    std::size_t digits = 0;
    while (at < end && reply[at] >= '0' && reply[at] <= '9') {
        value = value * 10 + (reply[at] - '0');
        if (++digits > 3 || value > 255)
            return std::nullopt;
        ++at;
    }
    if (digits == 0)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<PassiveReply> ParsePassiveReply(std::string_view reply) {
    const std::size_t close = reply.rfind(')');
    if (close == std::string_view::npos || close == 0)
        return std::nullopt;
    const std::size_t lowComma = reply.rfind(',', close - 1);
    if (lowComma == std::string_view::npos || lowComma == 0)
        return std::nullopt;
    const std::size_t highComma = reply.rfind(',', lowComma - 1);
    if (highComma == std::string_view::npos || highComma == 0)
        return std::nullopt;
    const std::size_t open = reply.rfind('(', highComma - 1);
    if (open == std::string_view::npos)
        return std::nullopt;
    const auto low = ByteAfter(reply, lowComma, close);
    const auto high = ByteAfter(reply, highComma, lowComma);
    if (!low || !high)
        return std::nullopt;
    return PassiveReply{*high * 256 + *low, open};
}

std::string RewritePassiveReply(std::string_view reply, const PassiveReply &parsed, int localPort) {
    char address[64];
    std::snprintf(address, sizeof address, "(127,0,0,1,%d,%d)\r\n", localPort / 256, localPort % 256);
    std::string rewritten(reply.substr(0, parsed.openParen));
    rewritten += address;
    return rewritten;
}
