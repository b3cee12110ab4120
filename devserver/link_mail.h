#pragma once

#include <string>
#include <string_view>

// The plain-text mail that carries one file link to one recipient. Every value that ends
// up in a header is checked or encoded here, so nothing a client sends can add headers.

// "local@domain" of printable ASCII without blanks, quotes, brackets or separators, at most
// 254 characters: safe as it is in a header and in the SMTP envelope.
bool IsSafeMailAddress(std::string_view address);

// The client's message with its "<br>" marks turned back into line breaks (CR LF), bare
// line ends made CR LF and no line longer than the mail line limit.
std::string MessageBodyText(std::string_view clientMessage);

struct LinkMail {
    std::string from;     // a safe address
    std::string to;       // a safe address
    std::string sender;   // the sending account's name
    std::string fileName; // any bytes; encoded for the subject
    std::string link;
    std::string message; // the client's text, "<br>" marks and all
    std::string messageIdDomain;
};

// The whole mail: From, To, Subject, Date, Message-ID, MIME headers, blank line, body.
std::string ComposeLinkMail(const LinkMail &mail);
