#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <string>

// One HTTP/1.x request of the web portal as the routes see it.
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
    // Who sent it, "address:port", for the log.
    std::string clientAddress;

    std::string Header(const std::string &lowerCaseName) const {
        const auto it = headers.find(lowerCaseName);
        return it == headers.end() ? std::string() : it->second;
    }
};

// What the portal reads of one request at most; a request beyond these is refused, and one
// that is not in whole within the time limit is answered 408 and closed.
struct HttpLimits {
    std::size_t maxHead = 8 * 1024; // request line and header lines
    std::size_t maxHeaders = 48;
    std::size_t maxBody = 16 * 1024;
    std::chrono::milliseconds timeLimit{5'000}; // for the whole request
};
