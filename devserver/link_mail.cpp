/*
 * Composes the mail that carries a file link, and checks addresses for it. ComposeLinkMail writes
 * the headers and then a body made of the client's message, a line naming the file, and the link.
 * Text for the subject goes through HeaderText, which removes control characters and encodes
 * non-ASCII text, while body text goes through AppendBrokenLine to limit its line length.
 * Addresses are copied as given, so callers must check them with IsSafeMailAddress first.
 */
#include "link_mail.h"

#include <algorithm>
#include <ctime>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

// Mail lines may hold at most 998 bytes; long message lines are broken below that.
constexpr std::size_t kLineLimit = 900;

// "@" passes this test; IsSafeMailAddress counts it separately.
bool IsAtomText(unsigned char c) {
    return c > 0x20 && c < 0x7F &&
           std::string_view("\"(),:;<>[\\]").find(static_cast<char>(c)) == std::string_view::npos;
}

std::string Base64(std::string_view bytes) {
    // Base64 turns each started group of 3 bytes into 4 characters, and EVP_EncodeBlock also
    // writes a closing NUL, hence the + 1. 45 bytes need 60 + 1; the resize below cuts the NUL off
    // again.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out.data()),
                                       reinterpret_cast<const unsigned char *>(bytes.data()),
                                       static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(length));
    return out;
}

// Plain ASCII stays as it is; anything else goes in as encoded words of UTF-8 bytes
// (at most 45 bytes each, so every encoded line stays short).
std::string HeaderText(std::string_view text) {
    std::string clean;
    // Control characters become blanks, so a CR or LF in a file name cannot end the header line
    // and start another.
    for (unsigned char c : text)
        clean.push_back(c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c));
    if (std::all_of(clean.begin(), clean.end(), [](unsigned char c) { return c < 0x80; }))
        return clean;
    std::string out;
    std::size_t start = 0;
    while (start < clean.size()) {
        std::size_t end = std::min(clean.size(), start + 45);
        // Steps back while the next piece would begin with a UTF-8 continuation byte (10xxxxxx).
        // The limit of start + 1 keeps the outer loop moving even on malformed text.
        while (end < clean.size() && end > start + 1 &&
               (static_cast<unsigned char>(clean[end]) & 0xC0) == 0x80)
            --end; // never split a character
        // Further words go on a folded line. Mail readers drop the line break and blank between
        // two encoded words, so the text joins up again.
        if (!out.empty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + Base64(std::string_view(clean).substr(start, end - start)) + "?=";
        start = end;
    }
    return out;
}

std::string DateHeader() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    // Mail dates need English names, whereas strftime would follow the locale.
    static constexpr const char *days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[tm.tm_wday], tm.tm_mday,
                  months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

// Gives two digits per byte, so 16 bytes make a 32-digit text.
std::string RandomHex(std::size_t bytes) {
    std::string random(bytes, '\0');
    RAND_bytes(reinterpret_cast<unsigned char *>(random.data()), static_cast<int>(bytes));
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : random) {
        out += digits[c >> 4];
        out += digits[c & 0x0F];
    }
    return out;
}

void AppendBrokenLine(std::string &out, std::string_view line) {
    while (line.size() > kLineLimit) {
        // Finds the last blank at or before the limit. A blank at position 0 is no use, because it
        // would yield an empty piece.
        std::size_t cut = line.rfind(' ', kLineLimit);
        if (cut == std::string_view::npos || cut == 0) {
            cut = kLineLimit;
            // A cut inside a long word moves back to the start of a UTF-8 character.
            while (cut > 1 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
                --cut;
        }
        out += line.substr(0, cut);
        out += "\r\n";
        // A blank that was the break point before the limit is dropped; other cuts lose nothing. A
        // 950-byte line whose last usable blank is at 880 gives pieces of 880 and 69 bytes.
        line.remove_prefix(cut == kLineLimit || line[cut] != ' ' ? cut : cut + 1);
    }
    out += line;
}

} // namespace

bool IsSafeMailAddress(std::string_view address) {
    const auto at = address.find('@');
    // Both sides of the "@" must be non-empty, and a second "@" is refused.
    return address.size() <= 254 && at != std::string_view::npos && at > 0 && at + 1 < address.size() &&
           address.find('@', at + 1) == std::string_view::npos && address.front() != '.' &&
           address.back() != '.' && std::all_of(address.begin(), address.end(), IsAtomText);
}

std::string MessageBodyText(std::string_view clientMessage) {
    std::string text;
    for (std::size_t i = 0; i < clientMessage.size();) {
        // Matches this exact lower-case mark; "<BR>" or "<br/>" stays in the text.
        if (clientMessage.compare(i, 4, "<br>") == 0) {
            text += '\n';
            i += 4;
        } else {
            text += clientMessage[i++];
        }
    }
    std::string out;
    std::size_t start = 0;
    // The "<=" lets empty text and the empty piece after a final line break through once; the
    // break below then ends the loop. "a\n" gives "a" and one CR LF.
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line = std::string_view(text).substr(start, end - start);
        // Drops the CR of an input CR LF, as the line end is written anew below.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        std::string plain;
        for (char c : line)
            plain.push_back(c == '\r' ? ' ' : c); // a lone CR is no line end of its own
        AppendBrokenLine(out, plain);
        if (end == text.size())
            break;
        out += "\r\n";
        start = end + 1;
    }
    return out;
}

std::string ComposeLinkMail(const LinkMail &mail) {
    std::string out;
    out += "From: " + mail.from + "\r\n";
    out += "To: " + mail.to + "\r\n";
    out += "Subject: " + HeaderText(mail.sender + " sent you a link: " + mail.fileName) + "\r\n";
    out += "Date: " + DateHeader() + "\r\n";
    out += "Message-ID: <" + RandomHex(16) + "@" + mail.messageIdDomain + ">\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: text/plain; charset=utf-8\r\n";
    // The second CR LF is the blank line that ends the headers. The body follows as raw UTF-8,
    // which is why 8bit is declared.
    out += "Content-Transfer-Encoding: 8bit\r\n\r\n";
    const std::string message = MessageBodyText(mail.message);
    // An empty message adds nothing, so the body then starts with the file line.
    if (!message.empty())
        out += message + "\r\n\r\n";
    std::string fileLine;
    AppendBrokenLine(fileLine, mail.sender + " shared a file with you: " + mail.fileName);
    // The link gets a line of its own and is not broken, since a break inside would spoil it.
    out += fileLine + "\r\n" + mail.link + "\r\n\r\n";
    out += "The link works as long as the file stays in the storage.\r\n";
    return out;
}
