#include "relay/discovery/pac_script_text.h"

namespace {

constexpr std::string_view kFunction = "function";

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::size_t SkipSpaces(std::string_view text, std::size_t pos) {
    while (pos < text.size() && IsSpace(text[pos]))
        ++pos;
    return pos;
}

// Position of the "}" that closes the "{" at `open`, counting nested braces; npos when
// the text ends first.
std::size_t MatchingBrace(std::string_view text, std::size_t open) {
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        if (text[i] == '{') {
            ++depth;
        } else if (text[i] == '}') {
            if (--depth == 0)
                return i;
        }
    }
    return std::string_view::npos;
}

std::vector<std::string> SplitArgNames(std::string_view list) {
    std::vector<std::string> names;
    std::size_t pos = 0;
    while (pos < list.size()) {
        while (pos < list.size() && (list[pos] == ',' || IsSpace(list[pos])))
            ++pos;
        const std::size_t start = pos;
        while (pos < list.size() && list[pos] != ',' && !IsSpace(list[pos]))
            ++pos;
        if (pos > start)
            names.emplace_back(list.substr(start, pos - start));
    }
    return names;
}

// Reads the helper that begins after the name at `pos`; false when its parts are not
// all there or exceed the record's limits.
bool ReadHelper(std::string_view text, std::size_t pos, PacHelperFunction &helper) {
    const std::size_t open = text.find('(', pos);
    if (open == std::string_view::npos)
        return false;
    const std::size_t close = text.find(')', open);
    if (close == std::string_view::npos)
        return false;
    const std::size_t braceOpen = text.find('{', close);
    if (braceOpen == std::string_view::npos)
        return false;
    const std::size_t braceClose = MatchingBrace(text, braceOpen);
    if (braceClose == std::string_view::npos)
        return false;
    helper.argNames = SplitArgNames(text.substr(open + 1, close - open - 1));
    if (helper.argNames.size() > kPacMaxHelperArgs)
        return false;
    helper.body = std::string(text.substr(braceOpen + 1, braceClose - braceOpen - 1));
    return true;
}

} // namespace

PacCommentScan RemovePacComments(std::string_view script) {
    PacCommentScan scan;
    scan.text.reserve(script.size());
    std::size_t i = 0;
    while (i < script.size()) {
        if (script.compare(i, 2, "/*") == 0) {
            const std::size_t end = script.find("*/", i + 2);
            i = end == std::string_view::npos ? script.size() : end + 2;
        } else if (script.compare(i, 2, "//") == 0) {
            const std::size_t end = script.find('\n', i + 2);
            i = end == std::string_view::npos ? script.size() : end + 1;
        } else {
            if (script.compare(i, kFunction.size(), kFunction) == 0)
                ++scan.functionCount;
            scan.text += script[i++];
        }
    }
    return scan;
}

PacProgram SplitPacFunctions(const PacCommentScan &scan) {
    PacProgram program;
    const std::string_view text = scan.text;
    if (scan.functionCount < 2) {
        program.entry = "(" + scan.text + ")";
        return program;
    }
    for (std::size_t at = text.find(kFunction); at != std::string_view::npos;
         at = text.find(kFunction, at + kFunction.size())) {
        const std::size_t nameStart = SkipSpaces(text, at + kFunction.size());
        std::size_t nameEnd = nameStart;
        while (nameEnd < text.size() && !IsSpace(text[nameEnd]) && text[nameEnd] != '(')
            ++nameEnd;
        const std::string_view name = text.substr(nameStart, nameEnd - nameStart);
        if (name == "FindProxyForURL") {
            if (!program.entry.empty())
                continue;
            const std::size_t open = text.find('{', nameEnd);
            const std::size_t close = open == std::string_view::npos ? open : MatchingBrace(text, open);
            if (close != std::string_view::npos)
                program.entry = "(" + std::string(text.substr(at, close + 1 - at)) + ")";
            continue;
        }
        // Anonymous function expressions inside other functions are not helpers.
        if (name.empty() || name.size() > kPacMaxHelperNameLength)
            continue;
        PacHelperFunction helper;
        helper.name = std::string(name);
        if (ReadHelper(text, nameEnd, helper))
            program.helpers.push_back(std::move(helper));
    }
    return program;
}
