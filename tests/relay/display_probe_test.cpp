// Which display the credentials dialog may open on: only one that really opens, and never
// a platform that shows windows to nobody.

#include "relay/dialog/display_probe.h"
#include "virtual_display.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>

using namespace relaytest;

namespace {

// Markers, compared by content in the test body and swapped there for real display names. The case
// table is built before SetUpTestSuite has started a display, so it cannot hold the name itself.
constexpr const char *kLive = "<live X display>";
constexpr const char *kDead = "<display without a server>";

struct ProbeCase {
    const char *name;
    std::map<std::string, std::string> environment; // unset when absent
    std::optional<std::string> platform;
};

class DisplayProbeTest : public testing::TestWithParam<ProbeCase> {
protected:
    // One display serves the whole suite, so a case must leave it running and unchanged.
    static void SetUpTestSuite() { display = new VirtualDisplay(); }
    static void TearDownTestSuite() {
        delete display;
        display = nullptr;
    }

    static VirtualDisplay *display;
};

VirtualDisplay *DisplayProbeTest::display = nullptr;

TEST_P(DisplayProbeTest, PlatformOnlyWhereADisplayOpens) {
    const ProbeCase &c = GetParam();
    // Each of the three variables is either set or removed, so neither the surrounding session nor
    // an earlier case shows through.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const auto value = c.environment.find(name);
        if (value == c.environment.end()) {
            unsetenv(name);
            continue;
        }
        // Without Xvfb only the cases that need a live display are skipped; the others still run.
        if (value->second == kLive && !display->ok())
            GTEST_SKIP() << "Xvfb is not available";
        const std::string text = value->second == kLive   ? display->name()
                                 : value->second == kDead ? UnusedDisplayName()
                                                          : value->second;
        setenv(name, text.c_str(), 1);
    }
    // A relative Wayland name is looked up in this directory, so "wayland-none" cannot reach a
    // compositor of the surrounding session.
    setenv("XDG_RUNTIME_DIR", testing::TempDir().c_str(), 1);
    EXPECT_EQ(ReachableDisplayPlatform(), c.platform);
}

// A platform list is expected to yield its first usable entry: "offscreen" alone gives nothing
// even beside a live X display, while "offscreen;xcb" gives "xcb".
INSTANTIATE_TEST_SUITE_P(
    Environments, DisplayProbeTest,
    testing::Values(
        ProbeCase{"Nothing", {}, std::nullopt}, ProbeCase{"DeadX", {{"DISPLAY", kDead}}, std::nullopt},
        ProbeCase{"LiveX", {{"DISPLAY", kLive}}, "xcb"},
        ProbeCase{"NamedXcbDead", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", kDead}}, std::nullopt},
        ProbeCase{"NamedXcbLive", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", kLive}}, "xcb"},
        ProbeCase{"Offscreen", {{"QT_QPA_PLATFORM", "offscreen"}, {"DISPLAY", kLive}}, std::nullopt},
        ProbeCase{"Minimal", {{"QT_QPA_PLATFORM", "minimal"}}, std::nullopt},
        ProbeCase{"OffscreenThenLiveX", {{"QT_QPA_PLATFORM", "offscreen;xcb"}, {"DISPLAY", kLive}}, "xcb"},
        ProbeCase{"WaylandWithoutCompositor", {{"WAYLAND_DISPLAY", "wayland-none"}}, std::nullopt},
        ProbeCase{"MissingPlugin", {{"QT_QPA_PLATFORM", "nosuchplatform"}}, std::nullopt}),
    [](const testing::TestParamInfo<ProbeCase> &info) { return std::string(info.param.name); });

} // namespace
