// Proxy scripts run in the real engine, with the helpers answering from a fixed clock
// and a resolver table.

#include "pac_test_support.h"
#include "relay/discovery/pac_evaluate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Runs small scripts through EvaluatePac and compares the text that comes back, where an empty
// string stands for failure. One table holds scripts that must answer and another those that must
// fail; single tests then cover endless loops, memory use, the way the host reaches the script,
// and parallel runs. Initialising this constant registers the engine environment before googletest
// starts, so the engine is up for the first test.
const bool kEngine = (pactest::UseScriptEngine(), true);

class PacScripts : public ::testing::Test {
protected:
    // Without other arguments the script sees storage.example as host and runs under the default
    // limits.
    std::string Evaluate(const std::string &script, const std::string &host = "storage.example",
                         PacRunLimits limits = {}) {
        return EvaluatePac(script, host, PacServices{resolver, clock}, limits);
    }

    // "me" is both the local host name and a key of the table, which is how myIpAddress() can
    // arrive at 192.168.7.9.
    pactest::TableResolver resolver{{{"intranet.example", "10.1.2.3"}, {"me", "192.168.7.9"}}, "me"};
    // Local: Sunday 2023-12-31 23:30; UTC: Monday 2024-01-01 04:30.
    pactest::FixedClock clock{PacTime{2023, 11, 31, 0, 23, 30, 0}, PacTime{2024, 0, 1, 1, 4, 30, 0}};
};

// Serves both tables; the failure test ignores the answer field and always expects an empty
// string.
struct ScriptCase {
    const char *label;
    const char *script;
    const char *answer;
};

// PacScripts already derives from ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class ScriptAnswers : public PacScripts, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(ScriptAnswers, Answer) {
    EXPECT_EQ(Evaluate(GetParam().script), GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptAnswers,
    ::testing::Values(
        ScriptCase{"two_proxies",
                   "function FindProxyForURL(url, host) { return \"PROXY cache1:3128; PROXY cache2:3128\"; }",
                   "PROXY cache1:3128; PROXY cache2:3128"},
        ScriptCase{"url_and_host", "function FindProxyForURL(url, host) { return url + \"|\" + host; }",
                   "https://storage.example|storage.example"},
        ScriptCase{"anonymous_function", "function (url, host) { return \"DIRECT\"; }", "DIRECT"},
        ScriptCase{"comments_and_slashes_in_code",
                   "/* company rules */\nfunction FindProxyForURL(url, host) {\n"
                   "  // everything through the cache\n  return \"PROXY cache:3128\";\n}\n",
                   "PROXY cache:3128"},
        ScriptCase{"helper_value_seen_by_entry",
                   "function proxyFor(name) { return \"PROXY \" + name + \":8080\"; }\n"
                   "function FindProxyForURL(url, host) { return proxyFor(\"p1\"); }",
                   "PROXY p1:8080"},
        ScriptCase{"helpers_with_several_arguments_calling_each_other",
                   "function FindProxyForURL(url, host) { return entry(\"p\", 3128, host); }\n"
                   "function entry(kind, port, target) { return \"PROXY \" + kind + suffix(port, target); }\n"
                   "function suffix(port, target) { return \":\" + port + \"; DIRECT \" + target; }",
                   "PROXY p:3128; DIRECT storage.example"},
        ScriptCase{"text_helpers",
                   "function FindProxyForURL(url, host) { return [isPlainHostName(\"www\"),"
                   " dnsDomainIs(\"a.example.com\", \".example.com\"), dnsDomainLevels(\"a.b.c\"),"
                   " shExpMatch(\"abc.example.com\", \"*.example.com\"), shExpMatch(\"abc\", \"a*c\"),"
                   " localHostOrDomainIs(\"www\", \"www.example.com\")].join(); }",
                   "true,true,2,true,true,true"},
        ScriptCase{
            "resolving_helpers",
            "function FindProxyForURL(url, host) { return [isResolvable(\"intranet.example\"),"
            " isResolvable(\"nowhere.example\"), isInNet(\"intranet.example\", \"10.0.0.0\", \"255.0.0.0\"),"
            " dnsResolve(\"intranet.example\"), myIpAddress()].join(); }",
            "true,false,true,10.1.2.3,192.168.7.9"},
        ScriptCase{"time_helpers",
                   "function FindProxyForURL(url, host) { return [weekdayRange(\"SUN\"), "
                   "weekdayRange(\"MON\", \"GMT\"),"
                   " dateRange(\"DEC\"), dateRange(1, \"GMT\"), dateRange(2023), timeRange(23), timeRange(4, "
                   "\"GMT\"),"
                   " timeRange(0, 24), timeRange(22, 0, 1, 0)].join(); }",
                   "true,true,true,true,true,true,true,true,true"},
        ScriptCase{
            "missing_arguments",
            "function FindProxyForURL(url, host) { return [isPlainHostName(), dnsDomainLevels(), "
            "dnsResolve(),"
            " isInNet(\"10.1.2.3\", \"10.0.0.0\"), shExpMatch(\"a\"), weekdayRange(), timeRange()].join(); }",
            "false,0,0.0.0.0,false,false,false,false"},
        ScriptCase{"number_answer_as_text", "function FindProxyForURL(url, host) { return 42; }", "42"},
        ScriptCase{"caught_recursion_leaves_the_engine_usable",
                   "function FindProxyForURL(url, host) { try { return deep(0); } catch (e) { return \"PROXY "
                   "caught:1\"; } }\n"
                   "function deep(n) { return deep(n + 1) + 1; }",
                   "PROXY caught:1"}),
    [](const auto &info) { return info.param.label; });

// A class of its own gives these rows a separate test body, although the parameter type is the
// same.
class ScriptFailures : public PacScripts, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(ScriptFailures, GiveNoAnswer) {
    EXPECT_EQ(Evaluate(GetParam().script), "");
}

// Several rows are counterparts of the successful ones. A lone anonymous function is accepted
// above, but two named functions without FindProxyForURL are not. Recursion without end fails here
// because nothing catches the error. A helper that does not compile spoils the whole script, even
// though the entry function itself is well formed.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptFailures,
    ::testing::Values(
        ScriptCase{"syntax_error", "function FindProxyForURL(url, host) { return \"PROXY p:1; }", ""},
        ScriptCase{"empty_script", "", ""}, ScriptCase{"white_space_only", " \n\t", ""},
        ScriptCase{"throws", "function FindProxyForURL(url, host) { throw new Error(\"no rules\"); }", ""},
        ScriptCase{"not_a_function", "\"PROXY p:80\"", ""},
        ScriptCase{"several_functions_none_is_the_entry",
                   "function a() { return \"PROXY a:1\"; }\nfunction b() { return \"PROXY b:1\"; }", ""},
        ScriptCase{"runaway_recursion",
                   "function FindProxyForURL(url, host) { return deep(0); }\nfunction deep(n) { return "
                   "deep(n + 1) + 1; }",
                   ""},
        ScriptCase{
            "helper_that_does_not_compile",
            "function broken(a) { return ( ; }\nfunction FindProxyForURL(url, host) { return broken(1); }",
            ""},
        ScriptCase{"reference_to_unknown_function",
                   "function FindProxyForURL(url, host) { return nothing(); }", ""}),
    [](const auto &info) { return info.param.label; });

TEST_F(PacScripts, ScriptThatNeverReturnsIsStopped) {
    const auto start = std::chrono::steady_clock::now();
    // The limits are 8u << 20, which is 8388608, and 300 milliseconds of running time.
    EXPECT_EQ(Evaluate("function FindProxyForURL(url, host) { for (;;) {} }", "s",
                       {8u << 20, std::chrono::milliseconds(300)}),
              "");
    const auto took = std::chrono::steady_clock::now() - start;
    // The lower bound shows that the script really ran until its time was up and did not fail
    // early; the upper one leaves slack for a busy machine.
    EXPECT_GE(took, std::chrono::milliseconds(300));
    EXPECT_LT(took, std::chrono::seconds(5));
    // A normal script afterwards shows that the forced stop left the engine usable.
    EXPECT_EQ(Evaluate("function FindProxyForURL(url, host) { return \"DIRECT\"; }"), "DIRECT");
}

// The inner loop sits in a try whose catch does nothing, and the outer loop starts it again. A
// stop delivered as an ordinary exception would be caught here and the script would run on, so the
// stop has to hold against catch blocks.
TEST_F(PacScripts, ScriptThatSwallowsTheStopIsStoppedAnyway) {
    EXPECT_EQ(
        Evaluate("function FindProxyForURL(url, host) { for (;;) { try { for (;;) {} } catch (e) {} } }", "s",
                 {8u << 20, std::chrono::milliseconds(300)}),
        "");
}

TEST_F(PacScripts, ScriptThatExhaustsItsHeapFails) {
    // Every pushed object stays reachable through the array, so garbage collection can free none
    // of them and memory use only grows.
    EXPECT_EQ(Evaluate("function FindProxyForURL(url, host) { var a = []; for (;;) a.push({n: a.length}); }"),
              "");
}

TEST_F(PacScripts, ServerHostWithPortKeepsThePortInTheUrlOnly) {
    EXPECT_EQ(
        Evaluate("function FindProxyForURL(url, host) { return url + \"|\" + host; }", "127.0.0.1:4443"),
        "https://127.0.0.1:4443|127.0.0.1");
}

TEST_F(PacScripts, HostIsPassedAsDataNotAsCode) {
    // Pasted into script source, the quote would close the string argument and the rest would run
    // as code, ending in throw 1 and an empty answer. Getting the identical text back shows that
    // it travelled as a value.
    const std::string hostile = "x\",\"y\");throw 1;(\"";
    EXPECT_EQ(Evaluate("function FindProxyForURL(url, host) { return host; }", hostile), hostile);
}

// Different answers make a mix-up between the two runs visible. Both threads share the fixture's
// resolver, which records lookups without a lock, so scripts used here should not call resolving
// helpers.
TEST_F(PacScripts, RunsInSeveralThreadsAtOnce) {
    std::string answers[2];
    std::thread other(
        [&] { answers[0] = Evaluate("function FindProxyForURL(url, host) { return \"PROXY a:1\"; }"); });
    answers[1] = Evaluate("function FindProxyForURL(url, host) { return \"PROXY b:2\"; }");
    // Joined before the checks, since answers[0] is written by the other thread.
    other.join();
    EXPECT_EQ(answers[0], "PROXY a:1");
    EXPECT_EQ(answers[1], "PROXY b:2");
}

} // namespace
