// Mail links end to end: the real devserver program hands each link mail to a real SMTP
// server on loopback (aiosmtpd, started here), delivers it to local accounts' Inboxes, and
// its portal serves the link while the file exists. Bad recipients, and a mail server that
// is down or stalls, get FTP errors without holding the session.

#include "link_test_client.h"
#include "portal_test_client.h"
#include "running_devserver.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <regex>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace devtest;
using namespace testsupport;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const char *kPython = "/usr/bin/python3"; // the one with the distribution's aiosmtpd

// The fields of one MAILALINK line, as the client writes them.
std::string MailALink(const std::string &password, const std::string &file, const std::string &recipients) {
    // The separators go out as "\=" and "\&", with the backslash in front. Several recipients are
    // joined by commas in one field.
    return "MAILALINK http://127.0.0.1:4443/ username\\=demo\\&password\\=" + password +
           "\\&filename\\=" + file + "\\&recepient\\=" + recipients;
}

// Gives the contents of the .eml files. A missing or unreadable folder gives an empty list because
// errors go into ec and don't throw. The order of a folder's entries is not fixed, so callers have
// to look for a mail by its content.
std::vector<std::string> FilesIn(const fs::path &folder) {
    std::vector<std::string> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".eml")
            files.push_back(ReadFile(it->path()));
    return files;
}

std::string HeaderOf(const std::string &mail, const std::string &name) {
    // The "\r\n" put in front lets the first header be found by the same search as the others, and
    // the + 2 keeps the break that ends the last one.
    const std::string head = "\r\n" + mail.substr(0, mail.find("\r\n\r\n") + 2);
    const auto at = head.find("\r\n" + name + ": ");
    if (at == std::string::npos)
        return {};
    // Skips the line break, the name, the colon and the blank: for "To" that is 2 + 2 + 2 = 6
    // characters.
    const auto start = at + name.size() + 4;
    return head.substr(start, head.find("\r\n", start) - start);
}

// Takes whatever port the portal got, and gives an empty string when the mail has no link of the
// expected form.
std::string LinkIn(const std::string &mail) {
    std::smatch match;
    return std::regex_search(mail, match, std::regex("http://127\\.0\\.0\\.1:[0-9]+/link/[0-9a-f]{32}"))
               ? match.str()
               : std::string();
}

class SmtpSink {
public:
    SmtpSink()
        : port_(FreeLoopbackPort()),
          process_({kPython, (SourceDir() / "tests" / "devserver" / "smtp_sink.py").string(),
                    std::to_string(port_), folder_.path().string()}) {
        // The port is ready for mail once the script has printed this line; a test that sent
        // earlier could find it closed.
        ready_ = process_.WaitForOutput("smtp ready", 20s);
    }
    bool ready() const { return ready_; }
    int port() const { return port_; }
    // Waits until at least `count` mails arrived (bounded), then gives all of them.
    std::vector<std::string> Mails(std::size_t count) {
        // Waits at most 100 * 50 ms = 5 s, and may then give fewer mails than asked for, so
        // callers check the size. A count of 0 never waits and gives what is there now.
        for (int i = 0; i < 100 && FilesIn(folder_.path()).size() < count; ++i)
            std::this_thread::sleep_for(50ms);
        return FilesIn(folder_.path());
    }

private:
    // Members are set up in this order: the process gets the port and the folder on its command
    // line, so both must stand before it. They are destroyed in reverse, the folder after the
    // process.
    TempDir folder_;
    int port_;
    ChildProcess process_;
    bool ready_ = false;
};

// The mail sink and the server are shared by the tests, so mails pile up from one to the next;
// only the signed-in session is new each time. Tests that count mails compare with a number taken
// beforehand, except the first, which relies on starting with an empty sink.
class DevServerMail : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The sink comes first because the server needs its port on the command line.
        sink = new SmtpSink;
        // The account's address is in mixed case on purpose: a later test writes to it in another
        // case. The demo account comes from "--demo".
        server = new RunningDevServer(
            std::vector<TestAccount>{{"erin", "erin-pass", std::nullopt, "Erin@Mail.test"}},
            {"--demo", "--portal", "127.0.0.1:0", "--smtp", "127.0.0.1:" + std::to_string(sink->port())});
    }
    static void TearDownTestSuite() {
        delete server;
        delete sink;
    }
    void SetUp() override {
        ASSERT_TRUE(sink->ready()) << "python3-aiosmtpd is needed";
        ASSERT_TRUE(server->ok()) << server->error;
        demo = std::make_unique<FtpControl>(server->port());
        ASSERT_EQ(demo->SignIn("demo", "demo-pass").code, 230);
    }
    PortalReply Get(const std::string &link) {
        // Cuts off scheme, host and port, so a whole link and a bare "/link/..." path both work.
        // The path is sent exactly as given, so ".." and "%" reach the server untouched.
        const std::string path = link.substr(link.find("/link/"));
        return PortalExchange(server->portalPort(), "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    }

    static SmtpSink *sink;
    static RunningDevServer *server;
    std::unique_ptr<FtpControl> demo;
};

SmtpSink *DevServerMail::sink = nullptr;
RunningDevServer *DevServerMail::server = nullptr;

TEST_F(DevServerMail, EachRecipientGetsOneMailPerFileWithAWorkingLink) {
    // The message text is uploaded first, and the MAILALINK commands after it pick it up. One
    // upload serves both commands below.
    ASSERT_EQ(
        demo->Upload("STOR .mail_message", "Hello there,<br>two files for you.<br>.<br>..<br><br>Bye").code,
        226);
    // Two files to two recipients make the four mails that the rest of the test expects.
    const std::string recipients = "erin@mail.test,far@away.test";
    for (const char *file : {"/home/demo/Documents/Budget.csv", "/home/demo/Pictures/Hills.jpg"})
        ASSERT_EQ(demo->Command(MailALink("demo-pass", file, recipients)).code, 200) << file;

    const auto mails = sink->Mails(4);
    ASSERT_EQ(mails.size(), 4u);
    // Four mails and four different keys mean that each pair of recipient and file came exactly
    // once.
    std::map<std::pair<std::string, std::string>, int> seen; // (envelope recipient, subject)
    for (const auto &mail : mails) {
        const std::string to = HeaderOf(mail, "X-Envelope-To");
        // The sink notes the recipients of the SMTP envelope in this header; a second one would
        // mean that a mail went to several people at once.
        EXPECT_EQ(mail.find("X-Envelope-To:", mail.find("X-Envelope-To:") + 1), std::string::npos)
            << "one recipient per mail";
        // The To header names just this recipient, so the others on the list are not shown to
        // them.
        EXPECT_EQ(HeaderOf(mail, "To"), to);
        ++seen[{to, HeaderOf(mail, "Subject")}];
        EXPECT_EQ(HeaderOf(mail, "From"), "demo@storage.example") << "the account's own address";
        EXPECT_TRUE(
            std::regex_match(HeaderOf(mail, "Message-ID"), std::regex("<[0-9a-f]{32}@storage\\.example>")));
        EXPECT_TRUE(std::regex_match(
            HeaderOf(mail, "Date"),
            std::regex("[A-Z][a-z]{2}, \\d{2} [A-Z][a-z]{2} \\d{4} \\d\\d:\\d\\d:\\d\\d \\+0000")));
        EXPECT_EQ(HeaderOf(mail, "Content-Type"), "text/plain; charset=utf-8");
        // Lines of dots arrive as written: the SMTP transfer escapes them.
        EXPECT_NE(mail.find("\r\n\r\nHello there,\r\ntwo files for you.\r\n.\r\n..\r\n\r\nBye\r\n"),
                  std::string::npos)
            << mail;
        EXPECT_EQ(mail.find("<br>"), std::string::npos);
        EXPECT_FALSE(LinkIn(mail).empty()) << mail;
    }
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen.count({"erin@mail.test", "demo sent you a link: Budget.csv"}), 1u);
    EXPECT_EQ(seen.count({"far@away.test", "demo sent you a link: Hills.jpg"}), 1u);

    // Each mail has a link of its own; a copy of each is in the sender's outbox, outside the home.
    std::set<std::string> links;
    for (const auto &mail : mails)
        links.insert(LinkIn(mail));
    EXPECT_EQ(links.size(), 4u);
    EXPECT_EQ(FilesIn(server->root() / ".outbox" / "demo").size(), 4u);
    // Climbing out of the home with ".." must not reach the copies in the outbox.
    EXPECT_FALSE(demo->Download("RETR /home/demo/../.outbox/demo").has_value());
}

TEST_F(DevServerMail, TheLinkServesTheFileUntilItIsDeleted) {
    // Quotes are legal in a file name but would end the quoted name in a Content-Disposition
    // header, which is checked below.
    WriteFile(server->Home("demo") / "Documents" / "Quarter \"Q3\".pdf", "%PDF-1.4 quarterly figures");
    // Earlier tests may have left mails in the sink, so the new one is counted from here.
    const std::size_t before = sink->Mails(0).size();
    ASSERT_EQ(
        demo->Command(MailALink("demo-pass", "/home/demo/Documents/Quarter \"Q3\".pdf", "far@away.test"))
            .code,
        200);
    const auto mails = sink->Mails(before + 1);
    ASSERT_EQ(mails.size(), before + 1);
    std::string link;
    // The mails come in no fixed order, so the new one is picked by the file name in its subject.
    for (const auto &mail : mails)
        if (mail.find("Quarter") != std::string::npos)
            link = LinkIn(mail);
    ASSERT_FALSE(link.empty());

    const PortalReply reply = Get(link);
    EXPECT_EQ(reply.status, 200) << reply.head;
    EXPECT_EQ(reply.body, "%PDF-1.4 quarterly figures");
    EXPECT_EQ(reply.Header("Content-Type"), "application/pdf");
    // The plain name has "_" for each quote; the second form keeps the true name in
    // percent-encoded UTF-8, where a blank is %20 and a quote is %22.
    EXPECT_EQ(reply.Header("Content-Disposition"),
              "attachment; filename=\"Quarter _Q3_.pdf\"; filename*=UTF-8''Quarter%20%22Q3%22.pdf");

    // Nothing else is reachable through a link address.
    const std::string token = link.substr(link.rfind('/') + 1);
    // Tried are a token never given out, a real one with a path, a cut one, one with an encoded
    // NUL, and paths that climb out of /link/. The exact refusal may differ, so the check is just
    // that none gets a 200.
    for (const std::string &other : std::vector<std::string>{
             "/link/" + std::string(32, '0'), "/link/" + token + "/../Budget.csv", "/link/" + token.substr(1),
             "/link/" + token + "%00", "/link/../storage/", "/link/", "/link/..%2F..%2Faccounts.ini"})
        EXPECT_NE(Get(other).status, 200) << other;

    // The token still exists after this, but the file behind it is looked up on each request, so
    // the same link now gives 404.
    ASSERT_EQ(demo->Command("DELE /home/demo/Documents/Quarter \"Q3\".pdf").code, 250);
    EXPECT_EQ(Get(link).status, 404);
}

TEST_F(DevServerMail, ALocalRecipientFindsTheMailInItsInbox) {
    FtpControl erin(server->port());
    ASSERT_EQ(erin.SignIn("erin", "erin-pass").code, 230);
    erin.Download("LIST Inbox"); // whatever earlier tests delivered is now seen
    EXPECT_EQ(erin.Command("SITE CHKMAIL").text, "200 0");
    ASSERT_EQ(
        demo->Command(MailALink("demo-pass", "/home/demo/Music/Morning tone.mp3", "ERIN@mail.test")).code,
        200);
    // Nothing waits here: the mail has to be in the Inbox by the time the sender gets the 200.
    EXPECT_EQ(erin.Command("SITE CHKMAIL").text, "200 1");
    bool found = false;
    for (const auto &mail : FilesIn(server->Home("erin") / "Inbox"))
        found = found || HeaderOf(mail, "Subject") == "demo sent you a link: Morning tone.mp3";
    EXPECT_TRUE(found);
    const auto listing = erin.Download("LIST Inbox");
    ASSERT_TRUE(listing);
    EXPECT_NE(listing->find("Link from demo "), std::string::npos) << *listing;
    // Listing the Inbox above counts as seeing the mail, which takes the number back to 0.
    EXPECT_EQ(erin.Command("SITE CHKMAIL").text, "200 0");
}

struct RefusalCase {
    std::string recipients;
    int code;
};

TEST_F(DevServerMail, BadRecipientsAndMessagesAreRefusedAndNothingIsSent) {
    std::string many;
    // Each of the 51 addresses is fine by itself, so the refusal comes from their number.
    for (int i = 0; i < 51; ++i)
        many += (i ? "," : "") + std::string("user") + std::to_string(i) + "@many.test";
    // One bad address refuses the whole list, even next to a good one. A lone "\r" doesn't end an
    // FTP command line, so it reaches the address check, where it must not pass as the start of
    // another header.
    const std::vector<RefusalCase> cases = {
        {"", 501},
        {"no-at-sign", 501},
        {"@mail.test", 501},
        {"a@b@mail.test", 501},
        {"erin@mail.test>", 501},
        {"<erin@mail.test>", 501},
        {"x y@mail.test", 501},
        {"\"quoted\"@mail.test", 501},
        {"erin@mail.test\rBcc: evil@mail.test", 501},
        {"erin@mail.test,evil@mail.test\rSubject: x", 501},
        {"erin@mail.test,far@away.test.", 501},
        {many, 501},
        {std::string(300, 'a') + "@mail.test", 501},
    };
    const std::size_t before = sink->Mails(0).size();
    for (const auto &c : cases)
        EXPECT_EQ(demo->Command(MailALink("demo-pass", "/home/demo/Documents/Budget.csv", c.recipients)).code,
                  c.code)
            << c.recipients.substr(0, 80);
    // The password in the line is checked again, although the session is already signed in.
    EXPECT_EQ(demo->Command(MailALink("wrong", "/home/demo/Documents/Budget.csv", "far@away.test")).code,
              530);
    // Another account's folder, a path that climbs out of the home, and a folder in place of a
    // file all get the same 550.
    EXPECT_EQ(demo->Command(MailALink("demo-pass", "/home/erin/Inbox", "far@away.test")).code, 550);
    EXPECT_EQ(demo->Command(MailALink("demo-pass", "/home/demo/../erin/x", "far@away.test")).code, 550);
    EXPECT_EQ(demo->Command(MailALink("demo-pass", "/home/demo/Documents", "far@away.test")).code, 550);
    // The upload of 70 KiB is accepted as an ordinary file; its size is refused when the mail is
    // to be made.
    ASSERT_EQ(demo->Upload("STOR .mail_message", std::string(70 * 1024, 'm')).code, 226);
    EXPECT_EQ(demo->Command(MailALink("demo-pass", "/home/demo/Documents/Budget.csv", "far@away.test")).code,
              552);
    // The message file stays on the shared server, so a short one replaces it before later tests
    // send mail.
    ASSERT_EQ(demo->Upload("STOR .mail_message", "short").code, 226);
    EXPECT_EQ(demo->Command("NOOP").code, 200);
    // Gives a mail sent by mistake time to arrive, since Mails(0) below doesn't wait.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(sink->Mails(0).size(), before);
}

// A port where a socket listens but nothing ever answers: the mail server that stalls.
class SilentListener {
public:
    // There is no accept: the system completes connections up to the backlog by itself, so a
    // client gets connected and then waits for a greeting that never comes.
    SilentListener() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address);
        listen(fd_, 8);
        socklen_t length = sizeof address;
        // The address was bound with port 0, which lets the system choose; the chosen port has to
        // be read back.
        getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~SilentListener() { close(fd_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

TEST(DevServerMailServerTrouble, DownOrStallingMailServerAnswersAnErrorInTime) {
    SilentListener silent;
    // Nothing listens on this port, so connecting fails at once, while the silent one has to run
    // into the server's own time limit.
    const int closedPort = FreeLoopbackPort();
    for (const int port : {closedPort, silent.port()}) {
        RunningDevServer server({}, {"--demo", "--smtp", "127.0.0.1:" + std::to_string(port)});
        ASSERT_TRUE(server.ok()) << server.error;
        FtpControl demo(server.port());
        ASSERT_EQ(demo.SignIn("demo", "demo-pass").code, 230);
        const auto start = std::chrono::steady_clock::now();
        // The client waits 40 s, longer than the 30 s allowed below, so a late answer is still
        // received and fails on its time.
        const FtpReply reply =
            demo.Command(MailALink("demo-pass", "/home/demo/Documents/Budget.csv", "far@away.test"), 40s);
        EXPECT_EQ(reply.code, 451) << reply.text;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
        EXPECT_EQ(demo.Command("NOOP").code, 200) << "the session goes on";
        EXPECT_TRUE(server.process().WaitForOutput("mail from demo to far@away.test failed", 5s));
        // A copy in the outbox stands for a mail that was handed over, so a failed one must leave
        // none.
        EXPECT_TRUE(FilesIn(server.root() / ".outbox" / "demo").empty()) << "nothing counts as sent";
    }
}

} // namespace
