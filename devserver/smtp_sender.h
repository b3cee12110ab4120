#pragma once

#include <chrono>
#include <string>

// Hands one mail to an SMTP server (plain SMTP, no authentication) with libcurl. Bounded:
// the connection must stand within `connectLimit` and the whole exchange end within
// `totalLimit`, so a server that is down or stalls never holds the caller for longer.
struct SmtpServer {
    std::string host;
    int port = 25;
    std::chrono::seconds connectLimit{5};
    std::chrono::seconds totalLimit{20};
};

// Empty on success, else what went wrong (for the log and the FTP answer).
std::string SendMail(const SmtpServer &server, const std::string &from, const std::string &to,
                     const std::string &mail);
