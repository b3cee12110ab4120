/*
 * Decodes and encodes percent escapes and splits form bodies and cookie headers into names and
 * values. ParseFormFields cuts the raw text first and then passes each piece to PercentDecode,
 * while CookieValue uses TrimBlanks and leaves escapes as they are. The functions share no state.
 */
#include "http_text.h"

#include "relay/link/hex_text.h"

#include <cctype>

std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Both digits must still be there: "%4" fails, while "%41" gives 4 * 16 + 1 = 65, "A".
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
    // The unsigned type matters: std::isalnum must not get a negative value, and c >> 4 has to
    // stay within kDigits.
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
        // Splitting comes before decoding, so an escaped "&" or "=" stays part of its name or
        // value. "a=1&&b" gives ("a", "1") and ("b", ""): empty pairs are skipped, and repeated
        // names are all kept.
        const std::string_view pair = body.substr(start, end - start);
        if (!pair.empty()) {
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
        const std::string_view pair = TrimBlanks(cookieHeader.substr(start, end - start));
        const auto equals = pair.find('=');
        // The first cookie of that name wins, compared with case. Only the first "=" separates, so
        // "a=b=c" has the value "b=c".
        if (equals != std::string_view::npos && TrimBlanks(pair.substr(0, equals)) == name)
            return std::string(TrimBlanks(pair.substr(equals + 1)));
        start = end + 1;
    }
    return {};
}

// The result is a view into the caller's text and must not outlive it.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}
