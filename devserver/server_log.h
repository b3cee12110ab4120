#pragma once

#include <string>
#include <string_view>

// The server's log: one line at a time to standard error, which the service unit hands to the
// journal. Lines stay whole when sessions on several threads write at once. What a client
// sent is passed through LoggableName first; passwords are never logged.
void LogLine(const std::string &line);

// A name as a client sent it, safe for one log line: printable ASCII without blanks, at most
// 64 characters, in quotes; anything else is shown as "(a name that is not printable)".
std::string LoggableName(std::string_view name);

// The far end of a connected socket as "address:port", or "(unknown address)".
std::string PeerAddressOf(int fd);
