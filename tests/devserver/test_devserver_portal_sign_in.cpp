// Who may post the portal's sign-in, and what a post costs the account: a post that a page
// of another site may have sent is refused before any password is checked, and one post
// counts at most once towards the block after repeated wrong passwords.

#include "portal_test_client.h"
#include "running_devserver.h"

#include <gtest/gtest.h>
#include <ostream>

using namespace testsupport;

namespace {

const std::string kPassword = "right-pass";
const char *kSignInPath = "/help/en/online";

class PortalSignIn : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.ok()) << server.error; }

    PortalReply Post(const std::string &body, const std::string &headers = "Host: 127.0.0.1\r\n") {
        return PortalPost(server.portalPort(), kSignInPath, body, headers);
    }
    // Whether a plain sign-in with the right password still gets in, i.e. the account
    // was not blocked by what came before.
    bool RightPasswordGetsIn() { return Post(SignInBody("alice", kPassword)).status == 200; }

    RunningDevServer server{std::vector<TestAccount>{{"alice", kPassword}}, {"--portal", "127.0.0.1:0"}};
};

struct SourceCase {
    const char *name;
    std::string headers; // "{port}" stands for the portal's port
    int status;          // of a post with the right password
    bool counted;        // whether wrong passwords in such posts block the account
};

void PrintTo(const SourceCase &c, std::ostream *out) {
    *out << c.name;
}

class PortalSignInSources : public PortalSignIn, public testing::WithParamInterface<SourceCase> {
protected:
    std::string Headers() const {
        std::string headers = GetParam().headers;
        for (auto at = headers.find("{port}"); at != std::string::npos; at = headers.find("{port}"))
            headers.replace(at, 6, std::to_string(server.portalPort()));
        return headers;
    }
};

TEST_P(PortalSignInSources, AreCheckedOrRefusedUncounted) {
    const auto &c = GetParam();
    const PortalReply right = Post(SignInBody("alice", kPassword), Headers());
    EXPECT_EQ(right.status, c.status) << c.name;
    EXPECT_EQ(right.Header("Set-Cookie").empty(), c.status != 200) << c.name;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Post(SignInBody("alice", "wrong-pass"), Headers()).status, 403) << c.name;
    EXPECT_EQ(RightPasswordGetsIn(), !c.counted) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PortalSignInSources,
    testing::Values(
        SourceCase{"a program sending neither header", "Host: 127.0.0.1:{port}\r\n", 200, true},
        SourceCase{
            "the portal's own form",
            "Host: 127.0.0.1:{port}\r\nOrigin: http://127.0.0.1:{port}\r\nSec-Fetch-Site: same-origin\r\n",
            200, true},
        SourceCase{"the client's help panel",
                   "Host: 127.0.0.1:{port}\r\nOrigin: null\r\nSec-Fetch-Site: none\r\n", 200, true},
        SourceCase{"a page of another site",
                   "Host: 127.0.0.1:{port}\r\nOrigin: http://pages.example\r\nSec-Fetch-Site: cross-site\r\n",
                   403, false},
        SourceCase{"another port of this host", "Host: 127.0.0.1:{port}\r\nSec-Fetch-Site: same-site\r\n",
                   403, false},
        SourceCase{"another site, browser without fetch metadata",
                   "Host: 127.0.0.1:{port}\r\nOrigin: http://pages.example\r\n", 403, false},
        SourceCase{"a sandboxed page", "Host: 127.0.0.1:{port}\r\nOrigin: null\r\n", 403, false},
        SourceCase{"a sandboxed page of another site",
                   "Host: 127.0.0.1:{port}\r\nOrigin: null\r\nSec-Fetch-Site: cross-site\r\n", 403, false},
        SourceCase{"a renamed host pointing at the portal",
                   "Host: pages.example:{port}\r\nOrigin: http://pages.example:{port}\r\n"
                   "Sec-Fetch-Site: same-origin\r\n",
                   403, false}));

struct RepeatCase {
    const char *name;
    std::string body; // a wrong sign-in with several passwords or forms in it
};

void PrintTo(const RepeatCase &c, std::ostream *out) {
    *out << c.name;
}

class PortalSignInRepeats : public PortalSignIn, public testing::WithParamInterface<RepeatCase> {};

// Two such posts must leave the third try of the block free.
TEST_P(PortalSignInRepeats, CountOncePerPost) {
    const auto &c = GetParam();
    for (int i = 0; i < 2; ++i)
        EXPECT_NE(Post(c.body).status, 200) << c.name;
    EXPECT_TRUE(RightPasswordGetsIn()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PortalSignInRepeats,
    testing::Values(RepeatCase{"password fields", SignInBody("alice", "w1") + "&password=w2&password=w3"},
                    RepeatCase{"whole forms", SignInBody("alice", "w1") + "&" + SignInBody("alice", "w2") +
                                                  "&" + SignInBody("alice", "w3")},
                    RepeatCase{"encoded and typed forms of the password", SignInBody("alice", "w%261&w=2")},
                    RepeatCase{"password fields before the form",
                               "password=w1&password=w2&" + SignInBody("alice", "w3")}));

} // namespace
