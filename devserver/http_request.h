#pragma once

#include "net_socket.h"

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One HTTP/1.x request of the web portal, read within fixed bounds: a request that is
// too large, too slow or not well formed is not served (the caller answers 400).
struct HttpRequest {
    std::string method;                         // "GET", "HEAD", "POST", ...
    std::string path;                           // the target before "?", still percent-encoded
    std::string query;                          // after "?", without it
    std::map<std::string, std::string> headers; // names in lower case; repeated names joined by ", "
    std::string body;
    // Where the connection arrived (the portal as its client reached it), from the socket
    // rather than from the request: an IPv4 address and a port.
    std::string localAddress;
    int localPort = 0;

    std::string Header(const std::string &lowerCaseName) const;
};

struct HttpLimits {
    std::size_t maxHead = 8 * 1024; // request line and header lines
    std::size_t maxHeaders = 48;
    std::size_t maxBody = 16 * 1024;
    std::chrono::milliseconds timeLimit{10'000}; // for the whole request
};

enum class HttpReadStatus { Ok, Malformed, TooLarge, TimedOut, Closed };

// Reads one request from the socket; the request is filled only on Ok.
HttpReadStatus ReadHttpRequest(NetSocket &socket, const HttpLimits &limits, HttpRequest &request);

// Parses the head (request line and header lines, each ending in CR LF or LF, without the
// blank line); false when it is not a well-formed request head.
bool ParseHttpHead(std::string_view head, std::size_t maxHeaders, HttpRequest &request);

// "%41" -> "A"; with `plusIsSpace` (form fields) "+" -> " ". Nothing for a broken escape.
std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace);

// The reverse for a path: everything but unreserved characters and "/" is escaped.
std::string PercentEncodePath(std::string_view text);

// "application/x-www-form-urlencoded" pairs in their order; nothing when an escape is broken.
std::optional<std::vector<std::pair<std::string, std::string>>> ParseFormFields(std::string_view body);

// The value of one cookie of a "Cookie" header, or empty.
std::string CookieValue(std::string_view cookieHeader, std::string_view name);
