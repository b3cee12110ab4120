#pragma once

#include <string>
#include <string_view>

// Search patterns: "*" any run of characters, "?" one character, letters compared without
// regard to case. A pattern without wildcards matches names that contain it.
class SearchPattern {
public:
    explicit SearchPattern(std::string_view pattern);
    bool Matches(std::string_view name) const;

private:
    std::string glob_; // in small letters, wrapped in "*" when the pattern had no wildcard
};

bool MatchesNamePattern(std::string_view pattern, std::string_view name);
