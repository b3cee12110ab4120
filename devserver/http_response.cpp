/*
 * Builds the head of an HTTP/1.1 answer in one string and, when there is a body to send with it,
 * appends that body.
 */
#include "http_response.h"

const char *ReasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 303:
        return "See Other";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 503:
        return "Service Unavailable";
    // Other codes borrow this phrase while their number stays, so 418 gives "418 Internal Server
    // Error".
    default:
        return "Internal Server Error";
    }
}

std::string SerializeResponse(const HttpResponse &response, bool headOnly) {
    std::string out =
        "HTTP/1.1 " + std::to_string(response.status) + " " + ReasonPhrase(response.status) + "\r\n";
    out += "Content-Type: " + response.contentType + "\r\n";
    // Head-only answers state the full length too. For a file it is fileSize, which must match the
    // bytes that are sent after the head.
    out += "Content-Length: " + std::to_string(response.file ? response.fileSize : response.body.size()) +
           "\r\n";
    out += "Cache-Control: no-store\r\n";
    out += "X-Content-Type-Options: nosniff\r\n";
    out += "Connection: close\r\n";
    for (const auto &[name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    out += "\r\n";
    if (!headOnly && !response.file)
        out += response.body;
    return out;
}
