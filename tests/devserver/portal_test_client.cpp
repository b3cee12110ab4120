/*
 * Builds HTTP requests as text, sends each on its own connection and cuts the answer at the first
 * blank line. PortalPost wraps a body and hands it to PortalExchange, whose reply keeps status 0
 * if anything fails on the way.
 */
#include "portal_test_client.h"

#include "test_support.h"

#include <cctype>

using namespace std::chrono_literals;

namespace testsupport {

namespace {

std::string Lower(std::string text) {
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

// Starting the key with a line break keeps "Host" from matching inside "X-Host". Lowering keeps
// the length, so a position found in the copy fits the original head.
std::string PortalReply::Header(const std::string &name) const {
    const std::string key = "\r\n" + Lower(name) + ":";
    const auto at = Lower(head).find(key);
    if (at == std::string::npos)
        return {};
    const auto start = head.find_first_not_of(' ', at + key.size());
    return head.substr(start, head.find("\r\n", start) - start);
}

PortalReply PortalExchange(int port, const std::string &request) {
    TcpClient client(port);
    PortalReply reply;
    if (!client.connected() || !client.Send(request))
        return reply;
    const std::string all = client.ReadToEnd(10s);
    const auto headEnd = all.find("\r\n\r\n");
    // The status sits right behind the nine characters of "HTTP/1.1 ", so "HTTP/1.1 200 OK" gives
    // 200.
    if (all.rfind("HTTP/1.1 ", 0) != 0 || headEnd == std::string::npos)
        return reply;
    reply.status = std::stoi(all.substr(9, 3));
    reply.head = all.substr(0, headEnd);
    reply.body = all.substr(headEnd + 4);
    return reply;
}

PortalReply PortalPost(int port, const std::string &path, const std::string &body,
                       const std::string &headers) {
    return PortalExchange(port, "POST " + path + " HTTP/1.1\r\n" + headers +
                                    "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                    std::to_string(body.size()) + "\r\n\r\n" + body);
}

std::string FormEncode(const std::string &text) {
    static const char *digits = "0123456789ABCDEF";
    std::string out;
    // The unsigned byte keeps both digit indexes within 0 to 15: a blank (0x20) becomes "%20".
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
            out.push_back(static_cast<char>(c));
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// Nothing is encoded here, so a name or password containing "&" has to go through FormEncode
// first.
std::string SignInBody(const std::string &name, const std::string &password) {
    return "targetpage=/portal/Storage_External&module=com.tavrel.hub.LoginModule&action=verify&username=" +
           name + "&password=" + password;
}

} // namespace testsupport
