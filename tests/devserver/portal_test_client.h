#pragma once

// Plain HTTP exchanges with the devserver's web portal on loopback: one request per
// connection, the answer split into status, head and body.

#include <string>

namespace testsupport {

struct PortalReply {
    int status = 0; // 0 when no well-formed answer arrived
    std::string head;
    std::string body;

    // The value of the first header of that name (any case), or empty.
    std::string Header(const std::string &name) const;
    bool Has(const std::string &text) const { return body.find(text) != std::string::npos; }
};

// Sends the request bytes as they are and reads the answer until the portal closes.
PortalReply PortalExchange(int port, const std::string &request);

// A form-encoded POST of `body` with these header lines besides its type and length (each
// ending in CR LF).
PortalReply PortalPost(int port, const std::string &path, const std::string &body,
                       const std::string &headers = "Host: 127.0.0.1\r\n");

// Every byte but letters, digits, "-", "_" and "." as "%XX".
std::string FormEncode(const std::string &text);

// The client's sign-in post: its fixed fields, then name and password as given.
std::string SignInBody(const std::string &name, const std::string &password);

} // namespace testsupport
