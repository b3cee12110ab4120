// --help and --version of the three programs answer on standard output and exit 0 without a
// window, a relay or a server; an option a program does not know prints the usage on standard
// error and exits 2. Run without a display: a program that tried to open a window would fail,
// and a relay or server that started would still run at the time limit.
#include "test_support.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testsupport::ProgramPath;
using testsupport::RunProgram;

namespace {

struct OptionCase {
    const char *program;
    const char *option;
    int status;
    const char *out; // expected on standard output
    const char *err; // expected on standard error
};

TEST(ProgramOptions, HelpVersionAndUnknownOptions) {
    const OptionCase cases[] = {
        {"Velmaro", "--help", 0, "usage: velmaro", ""},
        {"Velmaro", "--version", 0, "velmaro 0.1.0\n", ""},
        {"Velmaro", "--frobnicate", 2, "", "velmaro: unknown option --frobnicate\nusage: velmaro"},
        {"Quorix_net", "--help", 0, "usage: Quorix_net SERVER [-p PORT]", ""},
        {"Quorix_net", "--version", 0, "Quorix_net 0.1.0\n", ""},
        {"Quorix_net", "--frobnicate", 2, "", "Quorix_net: unknown option --frobnicate\nusage: Quorix_net"},
        {"devserver", "--help", 0, "usage: devserver --root DIR", ""},
        {"devserver", "--version", 0, "devserver 0.1.0\n", ""},
        {"devserver", "--frobnicate", 2, "", "devserver: unknown option --frobnicate\nusage: devserver"},
    };
    const std::map<std::string, std::string> noDisplay = {
        {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", "xcb"}};
    for (const auto &c : cases) {
        const auto result = RunProgram({ProgramPath(c.program), c.option}, 20s, noDisplay);
        const std::string what = std::string(c.program) + " " + c.option;
        EXPECT_EQ(result.status, c.status) << what << "\n" << result.out << result.err;
        EXPECT_NE(result.out.find(c.out), std::string::npos) << what << ": " << result.out;
        EXPECT_NE(result.err.find(c.err), std::string::npos) << what << ": " << result.err;
        if (c.status == 0)
            EXPECT_TRUE(result.err.empty()) << what << ": " << result.err;
        else
            EXPECT_TRUE(result.out.empty()) << what << ": " << result.out;
    }
}

} // namespace
