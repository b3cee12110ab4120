/*
 * Compares names with wildcard patterns in two stages: the constructor folds the pattern to small
 * letters once, and Matches walks that glob along a name, folding the name as it goes. Plain text
 * gets a star at each end, so substring search and wildcard search share one loop.
 */
#include "name_pattern.h"

#include <cctype>

namespace {

char Small(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

} // namespace

SearchPattern::SearchPattern(std::string_view pattern) {
    const bool wildcards = pattern.find_first_of("*?") != std::string_view::npos;
    // "Log" is stored as "*log*"; an empty pattern becomes "**" and matches every name.
    if (!wildcards)
        glob_ += '*';
    for (char c : pattern)
        glob_ += Small(c);
    if (!wildcards)
        glob_ += '*';
}

// Iterative glob with one backtracking point: linear in practice, never exponential.
bool SearchPattern::Matches(std::string_view name) const {
    const std::string_view pattern = glob_;
    std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() &&
            (pattern[p] == '?' || (pattern[p] != '*' && pattern[p] == Small(name[n])))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            // The last star takes one more character and matching resumes after it: for "*ab" on
            // "aab", the star first takes nothing, then "a".
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool MatchesNamePattern(std::string_view pattern, std::string_view name) {
    return SearchPattern(pattern).Matches(name);
}
