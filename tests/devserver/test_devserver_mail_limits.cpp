// What mail links may put into other accounts: the recipient's quota, one mail per
// mailbox however its address is written, a bounded rate per sender, and a bounded outbox.

#include "link_test_client.h"
#include "running_devserver.h"

#include <gtest/gtest.h>

using namespace devtest;
using namespace testsupport;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// A missing or unreadable folder counts as 0: the overloads with an error code report a failure
// through ec instead of throwing, and the loop ends on it.
std::size_t MailsIn(const fs::path &folder) {
    std::size_t count = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        count += it->path().extension() == ".eml";
    return count;
}

// The tests share one server, so mails, quotas and the sender's rate carry over from test to test.
// The rate and outbox tests therefore send from accounts of their own, rita and otto.
class DevServerMailLimits : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // bob alone has a quota, 4 KiB, and his address is stored in mixed case while the tests
        // write it in lower case.
        server = new RunningDevServer(std::vector<TestAccount>{{"sam", "sam-pass", std::nullopt, "sam@here.test"},
                                                               {"rita", "rita-pass"},
                                                               {"otto", "otto-pass"},
                                                               {"bob", "bob-pass", 4, "Bob@Here.test"},
                                                               {"carl", "carl-pass", std::nullopt, "carl@here.test"},
                                                               {"dora", "dora-pass", std::nullopt, "dora@here.test"}});
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(server->ok()) << server->error; }

    // A signed-in sender with a file to link.
    std::unique_ptr<FtpControl> Sender(const std::string &name) {
        // The file must exist before Mail() runs, because the command names it as
        // /home/<name>/shared.txt.
        WriteFile(server->Home(name) / "shared.txt", "the linked file");
        auto control = std::make_unique<FtpControl>(server->port());
        EXPECT_EQ(control->SignIn(name, name + "-pass").code, 230);
        return control;
    }
    static FtpReply Mail(FtpControl &sender, const std::string &name, const std::string &recipients) {
        // On the wire a single backslash stands before each "=" and "&" of the arguments, as in
        // username\=sam\&password. The spelling "recepient" is part of the command too.
        return sender.Command("MAILALINK http://127.0.0.1:4443/ username\\=" + name + "\\&password\\=" + name +
                              "-pass\\&filename\\=/home/" + name + "/shared.txt\\&recepient\\=" + recipients);
    }
    static fs::path Inbox(const std::string &name) { return server->Home(name) / "Inbox"; }

    static RunningDevServer *server;
};

RunningDevServer *DevServerMailLimits::server = nullptr;

TEST_F(DevServerMailLimits, AFullMailboxRefusesTheMailWith552) {
    auto sam = Sender("sam");
    EXPECT_EQ(Mail(*sam, "sam", "bob@here.test").code, 200);
    ASSERT_EQ(MailsIn(Inbox("bob")), 1u);
    // The filler takes 3996 of bob's 4096 bytes. With the first mail already there, under 100
    // bytes are left, too few for another.
    WriteFile(server->Home("bob") / "filler.bin", std::string(4 * 1024 - 100, 'f'));
    EXPECT_EQ(Mail(*sam, "sam", "bob@here.test").code, 552);
    EXPECT_EQ(MailsIn(Inbox("bob")), 1u);
    // The one mail here is the accepted first one. This count needs a sam who has sent nothing
    // before on the shared server, so the test has to run ahead of the next one.
    EXPECT_EQ(MailsIn(server->root() / ".outbox" / "sam"), 1u) << "a refused mail is not sent";
}

TEST_F(DevServerMailLimits, OneMailboxGetsOneMailHoweverItsAddressIsWritten) {
    auto sam = Sender("sam");
    EXPECT_EQ(Mail(*sam, "sam", "dora@here.test,Dora@HERE.test,DORA@here.TEST").code, 200);
    EXPECT_EQ(MailsIn(Inbox("dora")), 1u);
}

TEST_F(DevServerMailLimits, ASenderFillsOtherMailboxesOnlyAtABoundedRate) {
    auto rita = Sender("rita");
    for (int i = 0; i < 30; ++i)
        ASSERT_EQ(Mail(*rita, "rita", "carl@here.test").code, 200) << "mail " << i;
    // Mail 31 to a mailbox on this server goes over the rate and gets 450, and carl's inbox stays
    // at 30.
    EXPECT_EQ(Mail(*rita, "rita", "carl@here.test").code, 450);
    EXPECT_EQ(MailsIn(Inbox("carl")), 30u);
    // Mail that leaves the server is not held back by the rate.
    EXPECT_EQ(Mail(*rita, "rita", "far@away.test").code, 200);
}

TEST_F(DevServerMailLimits, TheOutboxKeepsTheNewestMails) {
    auto otto = Sender("otto");
    // This is the first of 101 mails; with room for 100, it is the one that has to go.
    ASSERT_EQ(Mail(*otto, "otto", "first@away.test").code, 200);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(Mail(*otto, "otto", "later@away.test").code, 200) << "mail " << i;
    const fs::path outbox = server->root() / ".outbox" / "otto";
    EXPECT_EQ(MailsIn(outbox), 100u);
    for (const auto &entry : fs::directory_iterator(outbox))
        EXPECT_EQ(ReadFile(entry.path()).find("first@away.test"), std::string::npos) << "the oldest went first";
}

} // namespace
