/*
 * Reads one HTTP request from a socket within limits on size, header count and time, and offers
 * helpers for decoding its parts. ReadHttpRequest gathers bytes until HeadEnd finds the blank
 * line, lets ParseHttpHead fill in the request line and headers, and only then completes the body,
 * whose length comes from a parsed header. Path, query and body are stored undecoded;
 * PercentDecode and ParseFormFields do that in separate calls.
 */
#include "http_request.h"

#include "hex_text.h"

#include <algorithm>
#include <charconv>

namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool IsTokenChar(unsigned char c) {
    // Bytes from 0x80 up fail too, so names and methods are plain ASCII without blanks or
    // separators.
    return c > 0x20 && c < 0x7F &&
           std::string_view("()<>@,;:\\\"/[]?={}").find(static_cast<char>(c)) == std::string_view::npos;
}

bool IsToken(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return IsTokenChar(c); });
}

bool HasControlChars(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F; });
}

std::vector<std::string_view> SplitLines(std::string_view head) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < head.size()) {
        auto end = head.find('\n', start);
        if (end == std::string_view::npos)
            end = head.size();
        std::string_view line = head.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The end of the head (the index after the blank line) or npos.
std::size_t HeadEnd(const std::string &buffer, std::size_t &headLength) {
    // The earlier of the two blank-line forms ends the head. For "GET / HTTP/1.0" followed by CR
    // LF CR LF, headLength is 14 and the body starts at 18.
    const auto crlf = buffer.find("\r\n\r\n");
    const auto lf = buffer.find("\n\n");
    if (crlf != std::string::npos && (lf == std::string::npos || crlf < lf)) {
        headLength = crlf;
        return crlf + 4;
    }
    if (lf != std::string::npos) {
        headLength = lf;
        return lf + 2;
    }
    return std::string::npos;
}

} // namespace

std::string HttpRequest::Header(const std::string &lowerCaseName) const {
    const auto it = headers.find(lowerCaseName);
    return it == headers.end() ? std::string() : it->second;
}

bool ParseHttpHead(std::string_view head, std::size_t maxHeaders, HttpRequest &request) {
    const auto lines = SplitLines(head);
    if (lines.empty() || lines.size() - 1 > maxHeaders)
        return false;
    const std::string_view requestLine = lines.front();
    const auto firstSpace = requestLine.find(' ');
    const auto lastSpace = requestLine.rfind(' ');
    // Equal positions mean a single space and so a missing part. With more than two spaces the
    // extra ones land in target, which the check below refuses.
    if (firstSpace == std::string_view::npos || firstSpace == lastSpace)
        return false;
    const std::string_view method = requestLine.substr(0, firstSpace);
    const std::string_view target = requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    const std::string_view version = requestLine.substr(lastSpace + 1);
    if (!IsToken(method) || target.empty() || target.front() != '/' || HasControlChars(target) ||
        target.find(' ') != std::string_view::npos || (version != "HTTP/1.1" && version != "HTTP/1.0"))
        return false;
    request.method = std::string(method);
    const auto question = target.find('?');
    request.path = std::string(target.substr(0, question));
    request.query =
        question == std::string_view::npos ? std::string() : std::string(target.substr(question + 1));
    request.headers.clear();
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const auto colon = line.find(':');
        // A name must be a token, so a blank before the colon and a continued line that starts
        // with a blank are both refused.
        if (colon == std::string_view::npos || !IsToken(line.substr(0, colon)) || HasControlChars(line))
            return false;
        const std::string name = Lower(line.substr(0, colon));
        const std::string value(Trim(line.substr(colon + 1)));
        // emplace leaves an existing entry alone, which is how a repeated name is noticed; values
        // "a" and then "b" become "a, b".
        auto [it, inserted] = request.headers.emplace(name, value);
        if (!inserted) {
            if (name == "content-length" || name == "host")
                return false; // two lengths or hosts: the request cannot be trusted
            it->second += ", " + value;
        }
    }
    return true;
}

HttpReadStatus ReadHttpRequest(NetSocket &socket, const HttpLimits &limits, HttpRequest &request) {
    using namespace std::chrono;
    // One deadline covers head and body, so sending a few bytes at a time does not win more time.
    const auto deadline = steady_clock::now() + limits.timeLimit;
    auto readMore = [&](std::string &buffer, std::size_t max) -> HttpReadStatus {
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now());
        if (left.count() <= 0)
            return HttpReadStatus::TimedOut;
        char chunk[4096];
        const ssize_t got = socket.ReadSome(chunk, std::min(sizeof chunk, max), left);
        if (got == NetSocket::kTimedOut)
            return HttpReadStatus::TimedOut;
        if (got <= 0)
            return HttpReadStatus::Closed;
        buffer.append(chunk, static_cast<std::size_t>(got));
        return HttpReadStatus::Ok;
    };

    std::string buffer;
    std::size_t headLength = 0;
    std::size_t bodyStart = std::string::npos;
    // A little more than the head may arrive with it: the start of the body.
    const std::size_t maxBuffered = limits.maxHead + 4 + limits.maxBody;
    while ((bodyStart = HeadEnd(buffer, headLength)) == std::string::npos) {
        // Only an unfinished head is measured here. The check also keeps the subtraction below
        // from wrapping: past it, buffer holds at most maxHead + 4 bytes, and maxBuffered is not
        // less than that.
        if (buffer.size() > limits.maxHead + 4)
            return HttpReadStatus::TooLarge;
        const auto status = readMore(buffer, maxBuffered - buffer.size());
        // A connection closed before its first byte is reported as Closed; one closed partway
        // through the head is Malformed.
        if (status != HttpReadStatus::Ok)
            return buffer.empty() || status != HttpReadStatus::Closed ? status : HttpReadStatus::Malformed;
    }
    // The last read can bring the blank line and still pass the limit, as up to 4096 bytes are
    // taken at once, so the finished head is measured again.
    if (headLength > limits.maxHead)
        return HttpReadStatus::TooLarge;
    // ParseHttpHead gives a plain false for every failure; the lines are counted again to tell too
    // many headers from a bad form.
    if (!ParseHttpHead(std::string_view(buffer).substr(0, headLength), limits.maxHeaders, request))
        return SplitLines(std::string_view(buffer).substr(0, headLength)).size() - 1 > limits.maxHeaders
                   ? HttpReadStatus::TooLarge
                   : HttpReadStatus::Malformed;
    if (!request.Header("transfer-encoding").empty())
        return HttpReadStatus::Malformed; // forms are small: a length is required
    std::size_t length = 0;
    const std::string lengthText = request.Header("content-length");
    if (!lengthText.empty()) {
        const auto [end, ec] =
            std::from_chars(lengthText.data(), lengthText.data() + lengthText.size(), length);
        // A number too large for size_t is a size problem; "12x" parses as 12 but leaves end
        // before the x and is malformed.
        if (ec == std::errc::result_out_of_range)
            return HttpReadStatus::TooLarge;
        if (ec != std::errc() || end != lengthText.data() + lengthText.size())
            return HttpReadStatus::Malformed;
    }
    if (length > limits.maxBody)
        return HttpReadStatus::TooLarge;
    // Takes over the body bytes that came with the head. If 30 of 100 are there, the loop asks for
    // at most 70 more; without a content-length, length is 0 and the body ends up empty.
    request.body = buffer.substr(bodyStart);
    while (request.body.size() < length) {
        const auto status = readMore(request.body, length - request.body.size());
        if (status != HttpReadStatus::Ok)
            return status == HttpReadStatus::Closed ? HttpReadStatus::Malformed : status;
    }
    request.body.resize(length); // a pipelined next request is not served
    return HttpReadStatus::Ok;
}

std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Both digits must be present, so "%4" at the end is refused. "%2F" gives 2 * 16 + 15
            // = 47, a slash, and "%00" gives a NUL byte, so checks on the text belong after
            // decoding.
            if (i + 2 >= text.size())
                return std::nullopt;
            const int high = HexDigitValue(text[i + 1]);
            const int low = HexDigitValue(text[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string PercentEncodePath(std::string_view text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    // unsigned char keeps c >> 4 within 0 to 15 for bytes above 0x7F: 0xC3 becomes "%C3".
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kDigits[c >> 4]);
            out.push_back(kDigits[c & 15]);
        }
    }
    return out;
}

std::optional<std::vector<std::pair<std::string, std::string>>> ParseFormFields(std::string_view body) {
    std::vector<std::pair<std::string, std::string>> fields;
    std::size_t start = 0;
    while (start <= body.size()) {
        auto end = body.find('&', start);
        if (end == std::string_view::npos)
            end = body.size();
        const std::string_view pair = body.substr(start, end - start);
        if (!pair.empty()) {
            // Split before decoding, so an escaped "%3D" or "%26" stays part of its field.
            // "a=1&&b" gives a with "1" and b with an empty value, as empty pairs are skipped.
            const auto equals = pair.find('=');
            const auto name = PercentDecode(pair.substr(0, equals), true);
            const auto value = PercentDecode(
                equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1), true);
            if (!name || !value)
                return std::nullopt;
            fields.emplace_back(*name, *value);
        }
        start = end + 1;
    }
    return fields;
}

std::string CookieValue(std::string_view cookieHeader, std::string_view name) {
    std::size_t start = 0;
    while (start < cookieHeader.size()) {
        auto end = cookieHeader.find(';', start);
        if (end == std::string_view::npos)
            end = cookieHeader.size();
        const std::string_view pair = Trim(cookieHeader.substr(start, end - start));
        // Split at the first equals sign, so "k=x=y" gives "x=y" for k. The first cookie of that
        // name wins, and parts without an equals sign are passed over.
        const auto equals = pair.find('=');
        if (equals != std::string_view::npos && Trim(pair.substr(0, equals)) == name)
            return std::string(Trim(pair.substr(equals + 1)));
        start = end + 1;
    }
    return {};
}
