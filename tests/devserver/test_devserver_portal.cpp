// The web portal of the real devserver program: its pages, the form sign-in with its
// cookie, storage pages behind the home jail as the client would show them, logout, and
// bad requests.

#include "portal_test_client.h"
#include "running_devserver.h"

#include <gtest/gtest.h>
#include <ostream>

#include <regex>

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// A password that only signs in when "&", "=", "%" and "+" survive the form.
const std::string kAlicePassword = "p&ss=w%rd+1";
// Name of the folder on disk and in links, while pages show a translated title instead. The
// storage page cases repeat it as a literal in their links, so both must change together.
const std::string kSharedFolder = "_XyAQ23__9ui";

// The text a reader sees: the page without its tags.
std::string VisibleText(const std::string &html) {
    // Attribute values go with their tags, so a name that occurs just in an href does not count as
    // visible. Entities such as &lt; stay encoded.
    return std::regex_replace(html, std::regex("<[^>]*>"), "");
}

// Counts matches that do not overlap, since the search resumes behind the last one. The part must
// not be empty, or the search would never move on.
std::size_t CountOf(const std::string &text, const std::string &part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

using Reply = PortalReply;

// Each test gets a server of its own, so sessions and blocked accounts do not leak from one test
// into the next. The derived fixtures below add a table of cases to the same homes and helpers.
class Portal : public testing::Test {
protected:
    void SetUp() override {
        // Comes first because a failed assertion leaves SetUp and skips the test body; the homes
        // are filled only for a server that runs.
        ASSERT_TRUE(server.ok()) << server.error;
        fs::create_directories(server.Home("alice") / "Docs" / "Deep");
        WriteFile(server.Home("alice") / "Docs" / "notes.txt", "alice's notes\n");
        // The download test calls RandomBytes with the same size and seed to get the bytes it
        // compares with.
        WriteFile(server.Home("alice") / "Docs" / "blob.bin", RandomBytes(200'000, 7));
        fs::create_directories(server.Home("bob"));
        WriteFile(server.Home("bob") / "secret.txt", "bob's secret\n");
        WriteFile(server.root() / "outside.txt", "outside the homes\n");
        // Both links sit inside alice's home but lead out of it, one to another account's folder
        // and one to a file above the homes. The listing must leave them out and a direct request
        // must be refused.
        fs::create_symlink(server.Home("bob"), server.Home("alice") / "to-bob");
        fs::create_symlink(server.root() / "outside.txt", server.Home("alice") / "outside-link.txt");
        // What the server keeps for itself, and the shared folder under its stored name.
        fs::create_directories(server.Home("alice") / ".thumbs");
        WriteFile(server.Home("alice") / ".thumbs" / "pic.jpg", "thumbnail");
        fs::create_directories(server.Home("alice") / kSharedFolder / "Trip");
        WriteFile(server.Home("alice") / kSharedFolder / "plan.txt", "plan\n");
    }

    // extraHeaders holds whole header lines, each with its own "\r\n", as in "Accept-Language:
    // sv\r\n". The last "\r\n" added here is the blank line that ends the head, so a header
    // without its line end would swallow it.
    Reply Get(const std::string &path, const std::string &extraHeaders = {},
              const std::string &method = "GET") {
        return PortalExchange(server.portalPort(), method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                                                       extraHeaders + "\r\n");
    }
    Reply Post(const std::string &path, const std::string &body) {
        return PortalPost(server.portalPort(), path, body);
    }
    // The portal's own sign-out form, posted.
    Reply Logout(const std::string &cookie, const std::string &extraHeaders = {}) {
        // The cookie is the bare name=value pair that SignInAlice() returns, not a full header
        // line. The session is named by the cookie alone, as the body is empty.
        return PortalPost(server.portalPort(), "/logout", "",
                          "Host: 127.0.0.1\r\nCookie: " + cookie + "\r\n" + extraHeaders);
    }
    // "quorix_portal=..." of a fresh sign-in of alice (in a browser that has `cookie`), or empty.
    std::string SignInAlice(const std::string &earlier = {}) {
        // The password is form-encoded, so its "&", "=", "%" and "+" arrive as data. An earlier
        // cookie goes along just as a browser would send it, which lets the server end that
        // session.
        const Reply reply =
            PortalPost(server.portalPort(), "/help/en/online", SignInBody("alice", FormEncode(kAlicePassword)),
                       "Host: 127.0.0.1\r\n" + (earlier.empty() ? std::string() : "Cookie: " + earlier + "\r\n"));
        const std::string cookie = reply.Header("Set-Cookie");
        // Keeps what stands before the first ";", dropping attributes such as HttpOnly and
        // Max-Age, which a browser does not send back. A refused sign-in gives an empty string, so
        // tests assert on that before they use the cookie.
        return reply.status == 200 ? cookie.substr(0, cookie.find(';')) : std::string();
    }

    // Port 0 lets the system pick a free port, which portalPort() then reports, so test runs side
    // by side do not collide.
    RunningDevServer server{std::vector<TestAccount>{{"alice", kAlicePassword}, {"bob", "bob-pass"}},
                            {"--portal", "127.0.0.1:0"}};
};

// One request and what its answer must contain. The headers are whole lines, or empty, as Get()
// expects them.
struct RouteCase {
    const char *method;
    const char *path;
    const char *headers;
    int status;
    const char *text; // in the body
};

void PrintTo(const RouteCase &c, std::ostream *out) {
    *out << c.path;
}

class PortalRoutes : public Portal, public testing::WithParamInterface<RouteCase> {};

TEST_P(PortalRoutes, AnswerWithTheirPage) {
    const auto &c = GetParam();
    const Reply reply = Get(c.path, c.headers, c.method);
    EXPECT_EQ(reply.status, c.status) << c.method << " " << c.path;
    EXPECT_TRUE(reply.Has(c.text)) << c.method << " " << c.path << " lacks " << c.text;
    // The exact content type is required of successful pages; for refusals, the status and the
    // text are enough.
    if (c.status == 200) {
        EXPECT_EQ(reply.Header("Content-Type"), "text/html; charset=utf-8");
    }
}

// The offline help cases fix how the language is chosen. A language in the path that the portal
// has is used, as with sv. For /help/de/offline the Accept-Language list decides: "de, sv;q=0.7"
// gives Swedish because German is not offered, and "de" alone falls back to English. A region
// counts as its language, so sv-SE gives Swedish.
INSTANTIATE_TEST_SUITE_P(
    Cases, PortalRoutes,
    testing::Values(
        RouteCase{"GET", "/", "", 200, "Welcome to Quorix"},
        RouteCase{"GET", "/welcome?2.1.4", "", 200, "Welcome to Quorix"},
        RouteCase{"GET", "/welcome", "Accept-Language: sv\r\n", 200, "Välkommen"},
        RouteCase{"GET", "/help/en/online", "", 200, "name=\"password\""},
        RouteCase{"GET", "/help/sv/online", "", 200, "Logga in till din lagring"},
        RouteCase{"GET", "/help/en/offline", "Accept-Language: en\r\n", 200, "Drag files"},
        RouteCase{"GET", "/help/offline", "Accept-Language: sv-SE, en;q=0.5\r\n", 200, "Dra filer"},
        RouteCase{"GET", "/help/sv/offline", "", 200, "lang=\"sv\""},
        RouteCase{"GET", "/help/de/offline", "Accept-Language: de, sv;q=0.7\r\n", 200, "Dra filer"},
        RouteCase{"GET", "/help/de/offline", "Accept-Language: de\r\n", 200, "Drag files"},
        RouteCase{"GET", "/logout", "", 200, "signed out"}, RouteCase{"GET", "/storage/", "", 403, "Sign in"},
        RouteCase{"GET", "/no/such/page", "", 404, "no page"},
        RouteCase{"GET", "/help/en/elsewhere", "", 404, "no page"},
        RouteCase{"POST", "/welcome", "Content-Length: 0\r\n", 405, "GET and HEAD"},
        RouteCase{"DELETE", "/storage/", "", 405, "GET and HEAD"}));

// The requests carry a session so that the storage paths answer with real pages and a file, not
// with a refusal. /no/such/page covers an error answer as well.
TEST_F(Portal, HeadAnswersLikeGetWithoutTheBody) {
    const std::string cookie = SignInAlice();
    ASSERT_FALSE(cookie.empty());
    for (const char *path : {"/", "/welcome?2.1.4", "/help/en/online", "/help/sv/offline", "/help/offline",
                             "/storage/", "/storage/Docs/", "/storage/Docs/blob.bin", "/no/such/page"}) {
        const Reply get = Get(path, "Cookie: " + cookie + "\r\n");
        const Reply head = Get(path, "Cookie: " + cookie + "\r\n", "HEAD");
        EXPECT_EQ(head.status, get.status) << path;
        EXPECT_EQ(head.Header("Content-Length"), get.Header("Content-Length")) << path;
        // Comparing the two headers alone would pass if both were wrong or absent, so the length
        // is also checked against the body that GET really delivered.
        EXPECT_EQ(head.Header("Content-Length"), std::to_string(get.body.size())) << path;
        EXPECT_TRUE(head.body.empty()) << path;
    }
    // /logout is kept out of the loop because what matters here is the effect: the session must
    // still open /storage/ afterwards.
    EXPECT_EQ(Get("/logout", "Cookie: " + cookie + "\r\n", "HEAD").status, 200);
    EXPECT_EQ(Get("/storage/", "Cookie: " + cookie + "\r\n").status, 200) << "HEAD does not sign out";
}

// Finnish is not offered, so it falls back to English, and a language in the path wins over the
// header, as en does over sv.
TEST_F(Portal, OfflineHelpSaysWhichLanguageItIsIn) {
    EXPECT_EQ(Get("/help/offline", "Accept-Language: sv\r\n").Header("Content-Language"), "sv");
    EXPECT_EQ(Get("/help/offline", "Accept-Language: fi\r\n").Header("Content-Language"), "en");
    EXPECT_EQ(Get("/help/en/offline", "Accept-Language: sv\r\n").Header("Content-Language"), "en");
    // Vary tells caches that this one address has a different answer for each Accept-Language, so
    // a Swedish page is not handed to an English reader.
    EXPECT_EQ(Get("/help/offline").Header("Vary"), "Accept-Language");
}

TEST_F(Portal, SignInSetsASessionCookieAndShowsTheStorage) {
    const Reply reply = Post("/help/en/online", SignInBody("alice", FormEncode(kAlicePassword)));
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_TRUE(reply.Has("/storage/Docs/"));
    EXPECT_TRUE(reply.Has("alice"));
    const std::string cookie = reply.Header("Set-Cookie");
    // The token is 64 upper-case hex digits, which is 32 bytes. HttpOnly, checked next, keeps page
    // scripts from reading it, and SameSite=Strict keeps browsers from sending it with requests
    // that other sites start.
    EXPECT_TRUE(std::regex_search(cookie, std::regex("^quorix_portal=[0-9A-F]{64};"))) << cookie;
    EXPECT_NE(cookie.find("; HttpOnly"), std::string::npos) << cookie;
    EXPECT_NE(cookie.find("; SameSite=Strict"), std::string::npos) << cookie;
    EXPECT_NE(cookie.find("; Path=/"), std::string::npos) << cookie;
    std::smatch age;
    // The match refers into the cookie string rather than copying it, so the string has to be a
    // named variable that outlives age.
    ASSERT_TRUE(std::regex_search(cookie, age, std::regex("; Max-Age=([0-9]+)"))) << cookie;
    EXPECT_GT(std::stoi(age[1]), 0);
    EXPECT_NE(SignInAlice(), cookie.substr(0, cookie.find(';'))) << "every sign-in gets its own token";
}

// Sent raw, the "&" in alice's password looks like the start of another field and "%rd" is no
// valid escape, yet the sign-in must work. A broken escape in the module field, by contrast, is a
// bad request in the cases below.
TEST_F(Portal, PasswordTypedIntoTheFormWithoutEncodingSignsInToo) {
    EXPECT_EQ(Post("/help/en/online", SignInBody("alice", kAlicePassword)).status, 200);
    EXPECT_EQ(Post("/help/sv/online", SignInBody("bob", "bob-pass")).status, 200);
}

TEST_F(Portal, WrongPasswordAndUnknownAccountGetTheSameRefusal) {
    // Decodes to "p&ss=w", the beginning of the right password, so a comparison that stopped early
    // would be caught.
    const Reply wrongPassword = Post("/help/en/online", SignInBody("alice", "p%26ss%3Dw"));
    const Reply unknownAccount = Post("/help/en/online", SignInBody("nobody", FormEncode(kAlicePassword)));
    EXPECT_EQ(wrongPassword.status, 403);
    EXPECT_EQ(wrongPassword.status, unknownAccount.status);
    // The bodies must match to the byte; any difference would tell a stranger which user names
    // exist.
    EXPECT_EQ(wrongPassword.body, unknownAccount.body);
    EXPECT_TRUE(wrongPassword.Has("user name or the password"));
    EXPECT_TRUE(wrongPassword.Header("Set-Cookie").empty());
    EXPECT_TRUE(unknownAccount.Header("Set-Cookie").empty());
}

TEST_F(Portal, RepeatedWrongPasswordsBlockTheAccountForAWhile) {
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Post("/help/en/online", SignInBody("alice", "wrong")).status, 403);
    // The right password is now refused with the same 403 as a wrong one, so it is the block that
    // answers. bob's sign-in shows that the block belongs to the account and not to the client
    // address, which both share.
    EXPECT_EQ(Post("/help/en/online", SignInBody("alice", FormEncode(kAlicePassword))).status, 403);
    EXPECT_EQ(Post("/help/en/online", SignInBody("bob", "bob-pass")).status, 200) << "only that account";
}

// The body is a std::string because one case builds it with FormEncode().
struct BadFormCase {
    const char *name;
    std::string body;
};

void PrintTo(const BadFormCase &c, std::ostream *out) {
    *out << c.name;
}

class PortalBadForms : public Portal, public testing::WithParamInterface<BadFormCase> {};

// A form that is not the portal's own gets 400, apart from the 403 of a well-formed form with
// wrong credentials.
TEST_P(PortalBadForms, AreRefusedAsBadRequests) {
    const Reply reply = Post("/help/en/online", GetParam().body);
    EXPECT_EQ(reply.status, 400) << GetParam().name;
    EXPECT_TRUE(reply.Header("Set-Cookie").empty()) << GetParam().name;
}

// The first three cases carry a right user name and password, so the changed module, action or
// target page alone must cause the refusal. In the last one "%zz" is not a hex escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, PortalBadForms,
    testing::Values(
        BadFormCase{"other module",
                    "module=x&action=verify&username=alice&password=" + FormEncode(kAlicePassword)},
        BadFormCase{"other action",
                    "module=com.tavrel.hub.LoginModule&action=x&username=bob&password=bob-pass"},
        BadFormCase{
            "other page",
            "targetpage=/x&module=com.tavrel.hub.LoginModule&action=verify&username=bob&password=bob-pass"},
        BadFormCase{"no password", "module=com.tavrel.hub.LoginModule&action=verify&username=bob"},
        BadFormCase{"broken escape",
                    "module=com.tavrel.hub.Login%zzModule&action=verify&username=bob&password=x"}));

TEST_F(Portal, TheCookieBrowsesFoldersAndDownloadsFiles) {
    const std::string cookie = SignInAlice();
    ASSERT_FALSE(cookie.empty());
    // Another cookie stands first, so the portal has to find its own within the list instead of
    // reading the start of the header.
    const std::string header = "Cookie: other=1; " + cookie + "\r\n";
    const Reply folder = Get("/storage/Docs/", header);
    EXPECT_EQ(folder.status, 200);
    EXPECT_TRUE(folder.Has("href=\"/storage/Docs/notes.txt\""));
    EXPECT_TRUE(folder.Has("href=\"/storage/Docs/Deep/\""));
    EXPECT_TRUE(folder.Has("href=\"/storage/\"")) << "a way up";
    const Reply file = Get("/storage/Docs/blob.bin", header);
    EXPECT_EQ(file.status, 200);
    // Random bytes include zeros and line ends, so equality shows that the file passes through
    // unchanged and at full length.
    EXPECT_EQ(file.body, RandomBytes(200'000, 7));
    EXPECT_EQ(file.Header("Content-Type"), "application/octet-stream");
    // "attachment" makes a browser save the file instead of showing it as a page of the portal.
    EXPECT_NE(file.Header("Content-Disposition").find("attachment; filename=\"blob.bin\""),
              std::string::npos);
    EXPECT_EQ(Get("/storage/Docs/no-such-file", header).status, 404);
}

// The file is named <b>&"x".txt, which would become markup if it were copied into the list as it
// is.
TEST_F(Portal, NamesAreEscapedInTheList) {
    WriteFile(server.Home("alice") / "<b>&\"x\".txt", "x");
    const std::string cookie = SignInAlice();
    const Reply home = Get("/storage/", "Cookie: " + cookie + "\r\n");
    EXPECT_TRUE(home.Has("&lt;b&gt;&amp;&quot;x&quot;.txt"));
    EXPECT_FALSE(home.Has("<b>"));
    // The percent-encoded form of the same name must still find the file, so decoding the path and
    // escaping the page are both covered.
    EXPECT_EQ(Get("/storage/%3Cb%3E%26%22x%22.txt", "Cookie: " + cookie + "\r\n").body, "x");
}

// Shown and hidden texts are looked for without the tags, the link in the full HTML. A stored name
// may thus be hidden from the reader and still be part of the link.
struct StoragePageCase {
    const char *path;
    const char *language;
    std::vector<std::string> shown;  // in the visible text
    std::vector<std::string> hidden; // nowhere in the visible text
    const char *link;                // an address the page links to
};

void PrintTo(const StoragePageCase &c, std::ostream *out) {
    *out << c.path << " " << c.language;
}

class PortalStoragePages : public Portal, public testing::WithParamInterface<StoragePageCase> {};

TEST_P(PortalStoragePages, ShowWhatTheClientShowsAndNameTheUserOnce) {
    const auto &c = GetParam();
    // The language is set by the header, since storage addresses have no language part.
    const Reply reply =
        Get(c.path, "Cookie: " + SignInAlice() + "\r\nAccept-Language: " + c.language + "\r\n");
    ASSERT_EQ(reply.status, 200) << c.path;
    const std::string text = VisibleText(reply.body);
    for (const auto &shown : c.shown)
        EXPECT_NE(text.find(shown), std::string::npos) << c.path << " lacks " << shown << "\n" << text;
    for (const auto &hidden : c.hidden)
        EXPECT_EQ(text.find(hidden), std::string::npos) << c.path << " shows " << hidden << "\n" << text;
    EXPECT_TRUE(reply.Has(std::string("href=\"") + c.link + "\"")) << c.path << " lacks a link to " << c.link;
    // Exactly one match: the page says who is signed in but does not repeat it, for example in a
    // path of the home folder.
    EXPECT_EQ(CountOf(text, "alice"), 1u) << c.path << "\n" << text;
}

// The same folder appears under an English and a Swedish title, in its parent's list and as the
// heading of its own page. The Docs case hides nothing and checks the link up to /storage/.
INSTANTIATE_TEST_SUITE_P(
    Cases, PortalStoragePages,
    testing::Values(
        StoragePageCase{"/storage/",
                        "en",
                        {"Docs", "My shared folder"},
                        {".thumbs", kSharedFolder},
                        "/storage/_XyAQ23__9ui/"},
        StoragePageCase{
            "/storage/", "sv", {"Min delade mapp"}, {".thumbs", kSharedFolder}, "/storage/_XyAQ23__9ui/"},
        StoragePageCase{"/storage/_XyAQ23__9ui/",
                        "en",
                        {"My shared folder", "plan.txt", "Trip"},
                        {kSharedFolder},
                        "/storage/_XyAQ23__9ui/Trip/"},
        StoragePageCase{"/storage/Docs/", "en", {"notes.txt", "Deep"}, {}, "/storage/"}));

TEST_F(Portal, PagesFitTheNarrowHelpPanel) {
    // The client shows these pages in a side panel about 320 pixels wide.
    const std::string cookie = "Cookie: " + SignInAlice() + "\r\n";
    // The pattern also matches inside max-width and min-width, so those are held to the same
    // bound.
    const std::regex fixedWidth("width:\\s*([0-9]+)px");
    for (const char *path :
         {"/welcome", "/help/en/online", "/help/en/offline", "/storage/Docs/", "/logout"}) {
        const Reply reply = Get(path, cookie);
        EXPECT_TRUE(reply.Has("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"))
            << path;
        // Each pixel width on the page must be at most 240, which leaves 80 of the panel's 320 for
        // margins and padding.
        for (std::sregex_iterator it(reply.body.begin(), reply.body.end(), fixedWidth), end; it != end; ++it)
            EXPECT_LE(std::stoi((*it)[1]), 240) << path << ": " << it->str();
    }
}

// The page is the same address for all; whether it contains the password field depends on the
// cookie being that of a live session.
TEST_F(Portal, OnlineHelpOffersTheSignInOnlyWithoutASession) {
    const std::string cookie = "Cookie: " + SignInAlice() + "\r\n";
    struct Case {
        const char *name;
        std::string headers;
        bool form;
    };
    // The forged cookie has the right name and length but no session behind it, so the form must
    // appear as it does for a visitor.
    const Case cases[] = {
        {"visitor", "", true},
        {"signed in", cookie, false},
        {"forged session", "Cookie: quorix_portal=" + std::string(64, 'A') + "\r\n", true},
    };
    for (const auto &c : cases) {
        const Reply reply = Get("/help/en/online", c.headers);
        EXPECT_EQ(reply.status, 200) << c.name;
        EXPECT_EQ(reply.Has("name=\"password\""), c.form) << c.name;
        EXPECT_TRUE(reply.Has("Drag files")) << c.name << ": the help itself is always there";
    }
    // Logout() wants the bare pair, so the 8 characters of "Cookie: " are cut from the front and
    // the final "\r\n" from the end: size - 8 - 2 gives size - 10.
    Logout(cookie.substr(8, cookie.size() - 10));
    EXPECT_TRUE(Get("/help/en/online", cookie).Has("name=\"password\"")) << "after signing out";
}

TEST_F(Portal, LinksOutOfTheHomeAreNotListed) {
    const Reply home = Get("/storage/", "Cookie: " + SignInAlice() + "\r\n");
    // Shows that the list was really delivered; an empty or refused page would pass the two checks
    // below as well.
    EXPECT_TRUE(home.Has("Docs/"));
    EXPECT_FALSE(home.Has("to-bob"));
    EXPECT_FALSE(home.Has("outside-link"));
}

TEST_F(Portal, NoStorageWithoutAValidCookieOrAfterLogout) {
    const std::string cookie = SignInAlice();
    ASSERT_FALSE(cookie.empty());
    const std::string forged = "quorix_portal=" + std::string(64, 'A');
    // No cookie, a well-formed token that was never issued, and an empty token, which must not
    // match anything.
    for (const std::string &header :
         {std::string(), "Cookie: " + forged + "\r\n", std::string("Cookie: quorix_portal=\r\n")}) {
        const Reply reply = Get("/storage/Docs/notes.txt", header);
        EXPECT_EQ(reply.status, 403) << header;
        EXPECT_FALSE(reply.Has("alice's notes")) << header;
    }
    const Reply logout = Logout(cookie);
    EXPECT_EQ(logout.status, 200);
    EXPECT_NE(logout.Header("Set-Cookie").find("Max-Age=0"), std::string::npos) << "the browser drops it too";
    // Sends the old cookie again, as a client that ignores Max-Age=0 would. The server itself has
    // to forget the session; clearing the browser's copy is not enough.
    const Reply after = Get("/storage/Docs/notes.txt", "Cookie: " + cookie + "\r\n");
    EXPECT_EQ(after.status, 403);
    EXPECT_FALSE(after.Has("alice's notes"));
}

// Opening the logout address (a link, an image, another site's page, or the client's help
// panel at its sign-out) only shows the sign-out form; the form's POST signs out.
TEST_F(Portal, OnlyAPostOfThePortalsOwnSignsOut) {
    const std::string cookie = SignInAlice();
    ASSERT_FALSE(cookie.empty());
    const std::string header = "Cookie: " + cookie + "\r\n";
    const Reply page = Get("/logout", header);
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.Has("method=\"post\" action=\"/logout\"")) << page.body;
    EXPECT_EQ(Get("/storage/", header).status, 200) << "a GET does not sign out";
    // Origin is the header in which a browser names the site that started the post. A foreign one
    // is refused although the cookie is valid; a post without Origin, as in the last step, is
    // accepted.
    EXPECT_EQ(Logout(cookie, "Origin: http://elsewhere.example\r\n").status, 403);
    EXPECT_EQ(Get("/storage/", header).status, 200) << "another site's post does not sign out";
    EXPECT_EQ(Logout(cookie).status, 200);
    EXPECT_EQ(Get("/storage/", header).status, 403);
}

TEST_F(Portal, ASignInEndsTheBrowsersEarlierSession) {
    const std::string first = SignInAlice();
    // Signs in without sending a cookie, so the server has no reason to tie it to the first
    // session.
    const std::string other = SignInAlice(); // another browser
    // Sends the first session's cookie along, which marks it as the same browser; that session
    // ends and the other one goes on.
    const std::string second = SignInAlice(first);
    ASSERT_FALSE(first.empty() || other.empty() || second.empty());
    EXPECT_EQ(Get("/storage/", "Cookie: " + first + "\r\n").status, 403);
    EXPECT_EQ(Get("/storage/", "Cookie: " + second + "\r\n").status, 200);
    EXPECT_EQ(Get("/storage/", "Cookie: " + other + "\r\n").status, 200);
}

// The two headers say the same to older and newer browsers. The paths cover pages, a download and
// a 404, since a framed error or file counts too.
TEST_F(Portal, NoAnswerMayBeShownInsideAnotherPage) {
    const std::string cookie = "Cookie: " + SignInAlice() + "\r\n";
    for (const char *path : {"/", "/help/en/online", "/help/offline", "/storage/", "/storage/Docs/notes.txt",
                             "/logout", "/no/such/page"}) {
        const Reply reply = Get(path, cookie);
        EXPECT_EQ(reply.Header("X-Frame-Options"), "DENY") << path;
        EXPECT_EQ(reply.Header("Content-Security-Policy"), "frame-ancestors 'none'") << path;
    }
}

// A path that tries to leave alice's home, and the status it must get.
struct EscapeCase {
    const char *path;
    int status;
};

void PrintTo(const EscapeCase &c, std::ostream *out) {
    *out << c.path;
}

class PortalEscapes : public Portal, public testing::WithParamInterface<EscapeCase> {};

TEST_P(PortalEscapes, AreRefused) {
    // The request is signed in, so a 403 here comes from the path and not from a missing session.
    const Reply reply = Get(GetParam().path, "Cookie: " + SignInAlice() + "\r\n");
    EXPECT_EQ(reply.status, GetParam().status) << GetParam().path;
    // Besides bob's file contents, this rules out an answer that repeats the requested name
    // secret.txt.
    EXPECT_FALSE(reply.Has("secret")) << GetParam().path;
    EXPECT_FALSE(reply.Has("outside the homes")) << GetParam().path;
    // Lines of /etc/passwd would show up by this text, for instance if an absolute path replaced
    // the home folder when the two are joined.
    EXPECT_FALSE(reply.Has("root:")) << GetParam().path;
}

// A path that can be read but leads outside gets 403; one that cannot be a path, with a zero byte
// or a broken escape, gets 400. Decoding must come before the check: "..%2F..%2Foutside.txt"
// becomes "../../outside.txt", and "%2Fetc%2Fpasswd" becomes an absolute path. The last 403 cases
// hold no ".." at all and leave the home through the symbolic links.
INSTANTIATE_TEST_SUITE_P(
    Cases, PortalEscapes,
    testing::Values(EscapeCase{"/storage/..", 403}, EscapeCase{"/storage/../bob/secret.txt", 403},
                    EscapeCase{"/storage/%2e%2e/bob/secret.txt", 403},
                    EscapeCase{"/storage/Docs/../../bob/secret.txt", 403},
                    EscapeCase{"/storage/..%2F..%2Foutside.txt", 403},
                    EscapeCase{"/storage//etc/passwd", 403}, EscapeCase{"/storage/%2Fetc%2Fpasswd", 403},
                    EscapeCase{"/storage/to-bob/", 403}, EscapeCase{"/storage/to-bob/secret.txt", 403},
                    EscapeCase{"/storage/outside-link.txt", 403},
                    EscapeCase{"/storage/Docs%00/notes.txt", 400}, EscapeCase{"/storage/%zz", 400}));

// The counterpart of the 431 cases below: these 46 lines come to 7258 bytes, and the request must
// still be served, so tightening either limit too far fails here.
TEST_F(Portal, AHeadJustWithinTheLimitsIsServed) {
    std::string headers;
    for (int i = 0; i < 46; ++i) // with Host, 47 of the 48 header lines
        headers += "X-" + std::to_string(i) + ": " + std::string(150, 'v') + "\r\n";
    const Reply reply = Get("/welcome", headers);
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.Has("Welcome to Quorix"));
}

struct BadRequestCase {
    const char *name;
    std::string bytes;
    int status; // 0: closed without an answer
};

void PrintTo(const BadRequestCase &c, std::ostream *out) {
    *out << c.name;
}

class PortalBadRequests : public Portal, public testing::WithParamInterface<BadRequestCase> {};

// The bytes go out as they are, since Get() could not build such requests. The second request
// shows that the bad one did not bring down or block the server.
TEST_P(PortalBadRequests, AreRefusedAndTheServerKeepsServing) {
    const Reply reply = PortalExchange(server.portalPort(), GetParam().bytes);
    EXPECT_EQ(reply.status, GetParam().status) << GetParam().name;
    EXPECT_EQ(Get("/welcome").status, 200) << GetParam().name;
}

// Two cases never complete their request: the long head has no blank line, and the large body
// announces 1,000,000 bytes but sends 100,000. The server must answer once a limit is passed
// rather than wait for the rest.
INSTANTIATE_TEST_SUITE_P(
    Cases, PortalBadRequests,
    testing::Values(
        BadRequestCase{"garbage", "GARBAGE\r\n\r\n", 400},
        BadRequestCase{"no version", "GET /welcome\r\n\r\n", 400},
        BadRequestCase{"unknown version", "GET /welcome HTTP/9.9\r\n\r\n", 505},
        BadRequestCase{"header without colon", "GET /welcome HTTP/1.1\r\nHost\r\n\r\n", 400},
        BadRequestCase{"long target", "GET /" + std::string(20'000, 'a') + " HTTP/1.1\r\n\r\n", 431},
        BadRequestCase{"long head without end", std::string(20'000, 'x'), 431},
        BadRequestCase{"many headers",
                       [] {
                           // The 200 short lines make up just 1890 bytes, far less than the head
                           // accepted above, so it is the number of lines that brings the 431.
                           std::string request = "GET /welcome HTTP/1.1\r\n";
                           for (int i = 0; i < 200; ++i)
                               request += "X-" + std::to_string(i) + ": v\r\n";
                           return request + "\r\n";
                       }(),
                       431},
        BadRequestCase{"large body",
                       "POST /help/en/online HTTP/1.1\r\nContent-Length: 1000000\r\n\r\n" +
                           std::string(100'000, 'a'),
                       413},
        BadRequestCase{"chunked body",
                       "POST /help/en/online HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400},
        BadRequestCase{"length not a number", "POST /help/en/online HTTP/1.1\r\nContent-Length: ten\r\n\r\n",
                       400}));

} // namespace
