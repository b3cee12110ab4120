// Comment removal and the splitting of a proxy script into its entry and helpers.

#include "relay/discovery/pac_script_text.h"

#include <gtest/gtest.h>

namespace {

// Checks the two text stages a proxy script passes through before it can run. RemovePacComments
// returns the remaining code with a count of its functions, and SplitPacFunctions takes that
// result and yields the entry function plus a list of helpers. A script with a single function is
// kept whole, whereas one with several is cut into its functions. The expected strings are exact
// down to spaces and line ends, so a change in whitespace handling shows up here.
struct CommentCase {
    const char *label;
    const char *script;
    const char *text;
    // Counted in the code that is left, so the word "function" inside a comment adds nothing.
    int functions;
};

class CommentRemoval : public ::testing::TestWithParam<CommentCase> {};

TEST_P(CommentRemoval, LeavesTheCodeAndCountsFunctions) {
    const PacCommentScan scan = RemovePacComments(GetParam().script);
    EXPECT_EQ(scan.text, GetParam().text);
    EXPECT_EQ(scan.functionCount, GetParam().functions);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, CommentRemoval,
    ::testing::Values(CommentCase{"block", "a/* x */b", "ab", 0},
                      CommentCase{"block_over_lines", "a/* x\n y */\nb", "a\nb", 0},
                      CommentCase{"line_comment_takes_its_line_end", "a // x\nb", "a b", 0},
                      CommentCase{"line_comment_at_end", "a // x", "a ", 0},
                      CommentCase{"slashes_inside_a_string_start_a_comment",
                                  "return \"PROXY http://p:80\";\n}", "return \"PROXY http:}", 0},
                      CommentCase{"unclosed_block_runs_to_the_end", "a /* never closed", "a ", 0},
                      CommentCase{"function_in_a_comment_is_not_counted",
                                  "/* function old() {} */ function FindProxyForURL(u, h) {}",
                                  " function FindProxyForURL(u, h) {}", 1},
                      CommentCase{"functions_counted", "function a(){}\nfunction b(){} // function c",
                                  "function a(){}\nfunction b(){} ", 2},
                      CommentCase{"lone_slash_and_star_stay", "a / b * c", "a / b * c", 0},
                      CommentCase{"empty", "", "", 0}),
    [](const auto &info) { return info.param.label; });

struct HelperExpectation {
    std::string name;
    std::vector<std::string> args;
    // The text between the outer braces, without the braces but with the spaces next to them.
    std::string body;
};

struct SplitCase {
    const char *label;
    const char *script;
    // Wrapped in parentheses, which turn a function declaration into an expression whose value is
    // the function. It is empty when no complete entry was found.
    const char *entry;
    std::vector<HelperExpectation> helpers;
};

class FunctionSplitter : public ::testing::TestWithParam<SplitCase> {};

TEST_P(FunctionSplitter, FindsEntryAndHelpers) {
    // The splitter works on the scan and not on the raw script, so comments have to be removed
    // first.
    const PacProgram program = SplitPacFunctions(RemovePacComments(GetParam().script));
    EXPECT_EQ(program.entry, GetParam().entry);
    // The loop below indexes the expected list by the actual size, so a difference has to end the
    // test here.
    ASSERT_EQ(program.helpers.size(), GetParam().helpers.size());
    for (std::size_t i = 0; i < program.helpers.size(); ++i) {
        // Helpers are compared by position, so they must come out in the order in which the script
        // defines them.
        EXPECT_EQ(program.helpers[i].name, GetParam().helpers[i].name);
        EXPECT_EQ(program.helpers[i].argNames, GetParam().helpers[i].args);
        EXPECT_EQ(program.helpers[i].body, GetParam().helpers[i].body);
    }
}

// With one function the whole text goes inside the parentheses, final line feed included. With
// several, a function ends at the brace that balances its first one, so "{ return { a: 1 }; }" is
// not cut short at the inner brace. Argument names lose the spaces around them. An entry whose
// brace never closes is left out, while the complete helper before it stays. The helper with
// eleven arguments is dropped without harm to the entry. An empty script still gets its
// parentheses and becomes "()".
INSTANTIATE_TEST_SUITE_P(
    Scripts, FunctionSplitter,
    ::testing::Values(
        SplitCase{"single_function_is_taken_whole",
                  "function FindProxyForURL(url, host) { return \"DIRECT\"; }\n",
                  "(function FindProxyForURL(url, host) { return \"DIRECT\"; }\n)",
                  {}},
        SplitCase{"single_function_with_comments",
                  "/* rules */\nfunction FindProxyForURL(url, host) {\n  // direct\n  return \"DIRECT\";\n}",
                  "(\nfunction FindProxyForURL(url, host) {\n    return \"DIRECT\";\n})",
                  {}},
        SplitCase{"helper_and_entry",
                  "function pick(a) { return a; }\n"
                  "function FindProxyForURL(url, host) { if (host) { return pick(\"DIRECT\"); } }",
                  "(function FindProxyForURL(url, host) { if (host) { return pick(\"DIRECT\"); } })",
                  {{"pick", {"a"}, " return a; "}}},
        SplitCase{"several_helpers_with_several_arguments",
                  "function FindProxyForURL(url, host) { return join(host, 1, 2); }\n"
                  "function join(first,second ,  third) { return first + second + third; }\n"
                  "function  none ( ) { return { a: 1 }; }",
                  "(function FindProxyForURL(url, host) { return join(host, 1, 2); })",
                  {{"join", {"first", "second", "third"}, " return first + second + third; "},
                   {"none", {}, " return { a: 1 }; "}}},
        SplitCase{"several_functions_none_named_FindProxyForURL",
                  "function a() { return 1; }\nfunction b() { return 2; }",
                  "",
                  {{"a", {}, " return 1; "}, {"b", {}, " return 2; "}}},
        SplitCase{"anonymous_function_inside_is_no_helper",
                  "function FindProxyForURL(url, host) { var f = function(x) { return x; }; return "
                  "f(\"DIRECT\"); }",
                  "(function FindProxyForURL(url, host) { var f = function(x) { return x; }; return "
                  "f(\"DIRECT\"); })",
                  {}},
        SplitCase{"unclosed_entry_gives_no_entry",
                  "function helper() { return 1; }\nfunction FindProxyForURL(url, host) { return helper();",
                  "",
                  {{"helper", {}, " return 1; "}}},
        SplitCase{"helper_with_too_many_arguments_is_dropped",
                  "function many(a,b,c,d,e,f,g,h,i,j,k) {}\nfunction FindProxyForURL(u, h) { return 1; }",
                  "(function FindProxyForURL(u, h) { return 1; })",
                  {}},
        SplitCase{"empty_script_is_an_empty_expression", "", "()", {}}),
    [](const auto &info) { return info.param.label; });

} // namespace
