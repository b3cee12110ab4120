#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The account token of a player's stream request "GET /<token> HTTP/1.x": the text after
// the request's first "/" up to the next space (or line end, or the end of what arrived),
// less its last two characters; empty when shorter. At most `maxLength` characters.
std::string StreamTokenOf(std::string_view request, std::size_t maxLength = 255);
