#pragma once

#include <string>
#include <string_view>

// Text for an HTML page or attribute: "&", "<", ">", double and single quotes escaped.
std::string HtmlEscape(std::string_view text);
