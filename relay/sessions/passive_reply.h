#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The relay's answer when it cannot stand in for the server's passive port.
inline constexpr std::string_view kPassiveFailedReply = "425 Can't open passive connection\n";

struct PassiveReply {
    int serverPort = 0;        // high byte x 256 + low byte
    std::size_t openParen = 0; // where the address part of the reply begins
};

// Reads a "227" reply: from the last ")", the number after the nearest "," before it is
// the low byte of the server's passive port, the number after the "," before that one the
// high byte; the "(" before them opens the address part. Nothing when the reply lacks
// that shape or a byte is not a decimal number of 0..255.
std::optional<PassiveReply> ParsePassiveReply(std::string_view reply);

// The reply with everything from its "(" on replaced by "(127,0,0,1,p1,p2)" and a carriage
// return and line feed, naming the relay's local port. FTP clients that wait for the
// carriage return would otherwise stall at every transfer.
std::string RewritePassiveReply(std::string_view reply, const PassiveReply &parsed, int localPort);
