#pragma once

#include <string_view>

// Search patterns: "*" any run of characters, "?" one character, letters compared without
// regard to case. A pattern without wildcards matches names that contain it.
bool MatchesNamePattern(std::string_view pattern, std::string_view name);
