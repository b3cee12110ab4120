#pragma once

#include <string>
#include <string_view>
#include <vector>

// Text preparation of a proxy auto-configuration script before it reaches the engine:
// comment removal and splitting into the entry function and named helpers.

struct PacCommentScan {
    std::string text;      // the script without its comments
    int functionCount = 0; // occurrences of "function" outside comments
};

// Removes "/* ... */" and "// ... \n" by a plain scan that does not know string
// literals, so a "//" inside a quoted string also starts a comment. An unclosed
// "/*" runs to the end of the text.
PacCommentScan RemovePacComments(std::string_view script);

// A function of the script other than FindProxyForURL, compiled on its own as a global.
struct PacHelperFunction {
    std::string name;
    std::vector<std::string> argNames;
    std::string body;
};

struct PacProgram {
    // A parenthesised function expression that the engine calls with the URL and the
    // host; empty when the script has several functions but none named FindProxyForURL.
    std::string entry;
    std::vector<PacHelperFunction> helpers;
};

inline constexpr std::size_t kPacMaxHelperNameLength = 99;
inline constexpr std::size_t kPacMaxHelperArgs = 10;

// With fewer than two functions the whole script is taken as one function expression;
// otherwise each "function" is split out by brace matching.
PacProgram SplitPacFunctions(const PacCommentScan &scan);
