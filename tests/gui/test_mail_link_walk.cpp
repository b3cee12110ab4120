// Mailing a link as a person does it: Documents/Budget.csv, its menu's "Mail file(s) to ...",
// two outside addresses and the address of another account of the server. A real SMTP server
// on loopback receives one mail per outside address, whose link the portal serves with the
// file's bytes, and the other account finds the mail in its Inbox with its new-mail flag set.
#include "velmaro_rig.h"

#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <thread>

using namespace std::chrono_literals;
using guitest::VelmaroRig;
namespace fs = std::filesystem;

namespace {

constexpr auto kScreenLimit = 30s;

std::vector<std::string> MailsIn(const fs::path &folder) {
    std::vector<std::string> mails;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".eml")
            mails.push_back(testsupport::ReadFile(it->path()));
    return mails;
}

// The body of the portal's answer to a GET of the link's path.
std::string Fetch(int portalPort, const std::string &link) {
    testsupport::TcpClient portal(portalPort);
    portal.Send("GET " + link.substr(link.find("/link/")) + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
    const std::string answer = portal.ReadToEnd(10s);
    const auto body = answer.find("\r\n\r\n");
    return answer.rfind("HTTP/1.", 0) == 0 && answer.find(" 200 ") < answer.find("\r\n") &&
                   body != std::string::npos
               ? answer.substr(body + 4)
               : std::string();
}

TEST(MailLinkWalk, TwoAddressesAndAnAccountGetTheLink) {
    const int smtpPort = testsupport::FreeLoopbackPort();
    VelmaroRig rig({{"erin", "erin-pass", std::nullopt, "erin@mail.test"}},
                   {"--smtp", "127.0.0.1:" + std::to_string(smtpPort)});
    if (rig.relayPortTaken)
        GTEST_SKIP() << rig.error;
    ASSERT_TRUE(rig.ok()) << rig.error;
    // Started after the rig: in its private network, where the server looks for it.
    testsupport::TempDir received;
    testsupport::ChildProcess sink({"/usr/bin/python3",
                                    (testsupport::SourceDir() / "tests/devserver/smtp_sink.py").string(),
                                    std::to_string(smtpPort), received.path().string()});
    ASSERT_TRUE(sink.WaitForOutput("smtp ready", 20s)) << "python3-aiosmtpd is needed: " << sink.Stderr();

    auto &client = rig.StartClient({});
    const auto main = rig.WaitForMainWindow(client.pid(), 40s);
    ASSERT_TRUE(main) << client.Stderr();
    ASSERT_TRUE(rig.SignIn(*main)) << "after sign-in: " << guitest::JoinWords(rig.ReadScreen("signed-in"));
    const auto documents = rig.WaitForWord("Documents", kScreenLimit);
    ASSERT_TRUE(documents);
    rig.desktop().Focus(main->id);
    rig.desktop().Click(documents->centerX(), documents->centerY(), 2);
    const auto budget = rig.WaitForWord("Budget.csv", kScreenLimit);
    ASSERT_TRUE(budget) << guitest::JoinWords(rig.ReadScreen("documents"));
    rig.desktop().Click(budget->centerX(), budget->centerY());
    rig.desktop().RightClick(budget->centerX(), budget->centerY());
    std::this_thread::sleep_for(1s);
    for (const char *key : {"Down", "Down", "Down", "Return"}) // Open, Download..., Mail file(s) to ...
        rig.desktop().Key(key);
    const auto dialog = rig.WaitForDialog(client.pid(), *main, kScreenLimit);
    ASSERT_TRUE(dialog) << "no mail-link dialog: " << guitest::JoinWords(rig.ReadScreen("menu"));
    rig.desktop().Focus(dialog->id);
    rig.desktop().Type("one@far.test; two@far.test; erin@mail.test");
    rig.desktop().Key("Return");

    // "linksent" names the recipients; Enter closes it.
    const auto sent = rig.WaitForDialog(client.pid(), *main, kScreenLimit);
    ASSERT_TRUE(sent) << guitest::JoinWords(rig.ReadScreen("sent"));
    EXPECT_TRUE(rig.WaitForWord("one@far.test", kScreenLimit))
        << guitest::JoinWords(rig.ReadScreen("linksent"));
    rig.desktop().Focus(sent->id);
    rig.desktop().Key("Return");

    const std::string bytes = testsupport::ReadFile(rig.server().Home("demo") / "Documents" / "Budget.csv");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return MailsIn(received.path()).size() >= 3; }, kScreenLimit))
        << "mails received: " << MailsIn(received.path()).size();
    std::set<std::string> outside;
    for (const std::string &mail : MailsIn(received.path())) {
        std::smatch to;
        ASSERT_TRUE(std::regex_search(mail, to, std::regex("X-Envelope-To: ([^\r\n]+)")));
        if (to[1] == "erin@mail.test")
            continue;
        EXPECT_TRUE(outside.insert(to[1]).second) << "a second mail to " << to[1];
        std::smatch link;
        ASSERT_TRUE(
            std::regex_search(mail, link, std::regex("http://127\\.0\\.0\\.1:[0-9]+/link/[0-9a-f]{32}")));
        EXPECT_EQ(Fetch(rig.server().portalPort(), link.str()), bytes) << link.str();
    }
    EXPECT_EQ(outside, (std::set<std::string>{"one@far.test", "two@far.test"}));

    // The other account's mailbox: the mail lies in its Inbox and its new-mail flag is up.
    std::size_t inbox = 0;
    for (const auto &entry : fs::directory_iterator(rig.server().Home("erin") / "Inbox"))
        inbox += entry.is_regular_file();
    EXPECT_GE(inbox, 1u);
    EXPECT_NE(testsupport::ReadFile(rig.server().root() / "erin.meta").find("new_mail=1"), std::string::npos);
    EXPECT_TRUE(client.running());
}

} // namespace
