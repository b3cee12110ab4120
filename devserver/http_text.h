#pragma once

// The text of HTTP requests that the portal reads itself: percent escapes in addresses and
// form fields, cookies, and the blanks around header values.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// "%41" -> "A"; with `plusIsSpace` (form fields) "+" -> " ". Nothing for a broken escape.
std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace);

// The reverse for a path: everything but unreserved characters and "/" is escaped.
std::string PercentEncodePath(std::string_view text);

// "application/x-www-form-urlencoded" pairs in their order; nothing when an escape is broken.
std::optional<std::vector<std::pair<std::string, std::string>>> ParseFormFields(std::string_view body);

// The text without the blanks and tabs around it (optional white space in HTTP headers).
std::string_view TrimBlanks(std::string_view text);

// The value of one cookie of a "Cookie" header, or empty.
std::string CookieValue(std::string_view cookieHeader, std::string_view name);
