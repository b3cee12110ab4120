// The pieces of a link mail in-process: which addresses may go into headers, the message
// text, the composed mail (no header can be smuggled in), and the stored link tokens.

#include "link_mail.h"
#include "mail_links.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

using namespace testsupport;

namespace {

TEST(LinkMailAddress, TakesPlainAddressesOnly) {
    for (const char *good : {"erin@mail.test", "a.b+c@x.y", "x_y-z@sub.mail.test", "e@h"})
        EXPECT_TRUE(IsSafeMailAddress(good)) << good;
    // A line break would start a new header, a comma or semicolon would make a second recipient,
    // and brackets, quotes or comments would change how the address is read. Bytes outside ASCII
    // and dots at either end are refused too.
    for (const char *bad :
         {"",      "erin",   "@mail.test", "erin@",     "a@b@c", "a b@c",  "a@b\r\nBcc: x@y", "a@b\n",
          "<a@b>", "a@b>",   "\"a\"@b",    "a,b@c",     "a;b@c", "a(b)@c", "a@[1.2.3.4]",     ".a@b",
          "a@b.",  "a\tb@c", "a\x7f@b",    "\xc3\xa5@b"})
        EXPECT_FALSE(IsSafeMailAddress(bad)) << bad;
    // "@mail.test" has 10 characters, so this is 250 in all and the next one 260; the limit lies
    // between them.
    EXPECT_TRUE(IsSafeMailAddress(std::string(240, 'a') + "@mail.test"));
    EXPECT_FALSE(IsSafeMailAddress(std::string(250, 'a') + "@mail.test"));
}

TEST(LinkMailBody, TurnsTheClientsBreaksIntoLines) {
    EXPECT_EQ(MessageBodyText("Hi<br>two<br><br>three"), "Hi\r\ntwo\r\n\r\nthree");
    // A lone "\n" and a "\r\n" both become one line break, while a lone "\r" becomes a blank.
    EXPECT_EQ(MessageBodyText("a\nb\r\nc\rd"), "a\r\nb\r\nc d");
    EXPECT_EQ(MessageBodyText(""), "");
    // An unfinished tag is ordinary text and stays.
    EXPECT_EQ(MessageBodyText("<br"), "<br");

    // The x part has no blank and must be cut hard. The y and z part is 850 + 1 + 100 = 951
    // characters, within the 998 a mail line may have, and is still expected to break at its
    // blank, so wrapping starts earlier than the limit.
    const std::string longLine = MessageBodyText(std::string(3000, 'x') + "<br>" + std::string(850, 'y') +
                                                 " " + std::string(100, 'z'));
    std::size_t longest = 0;
    for (std::size_t start = 0; start < longLine.size();) {
        // The last line has no break after it: find gives npos, min turns that into the end of the
        // text, and end + 2 then stops the loop.
        const auto end = std::min(longLine.find("\r\n", start), longLine.size());
        longest = std::max(longest, end - start);
        start = end + 2;
    }
    EXPECT_LE(longest, 998u);
    // Cutting must neither lose nor repeat characters.
    EXPECT_EQ(std::count(longLine.begin(), longLine.end(), 'x'), 3000);
    EXPECT_NE(longLine.find("y\r\nzzz"), std::string::npos)
        << "long lines break at a blank where there is one";
}

LinkMail Sample() {
    LinkMail mail;
    mail.from = "demo@localhost";
    mail.to = "erin@mail.test";
    mail.sender = "demo";
    mail.fileName = "Budget.csv";
    mail.link = "http://127.0.0.1:4480/link/0123456789abcdef0123456789abcdef";
    mail.message = "Hello<br>there";
    mail.messageIdDomain = "localhost";
    return mail;
}

std::string HeadOf(const std::string &mail) {
    // The + 2 keeps the line break of the last header, so that it can be searched for like the
    // others.
    return mail.substr(0, mail.find("\r\n\r\n") + 2);
}

TEST(LinkMailText, HasTheHeadersAndTheLink) {
    const std::string mail = ComposeLinkMail(Sample());
    const std::string head = HeadOf(mail);
    for (const char *line : {"From: demo@localhost\r\n", "To: erin@mail.test\r\n",
                             "Subject: demo sent you a link: Budget.csv\r\n", "MIME-Version: 1.0\r\n",
                             "Content-Type: text/plain; charset=utf-8\r\n"})
        EXPECT_NE(head.find(line), std::string::npos) << line;
    // The leading "\r\n" makes sure that the header starts a line and is not part of another
    // value.
    EXPECT_TRUE(std::regex_search(head, std::regex("\r\nMessage-ID: <[0-9a-f]{32}@localhost>\r\n")));
    EXPECT_TRUE(
        std::regex_search(head, std::regex("\r\nDate: \\w{3}, \\d\\d \\w{3} \\d{4} [0-9:]{8} \\+0000\r\n")));
    EXPECT_NE(mail.find("\r\n\r\nHello\r\nthere\r\n"), std::string::npos);
    // The link has to stand alone on its line and unbroken, or mail programs may not open it
    // whole.
    EXPECT_NE(mail.find("\r\n" + Sample().link + "\r\n"), std::string::npos);
    EXPECT_NE(ComposeLinkMail(Sample()), mail) << "every mail has its own Message-ID";
}

TEST(LinkMailText, FileNamesCannotAddHeaders) {
    LinkMail mail = Sample();
    // Both a full "\r\n" and a bare "\n" are tried, since some programs take either as the end of
    // a header.
    mail.fileName = "x.txt\r\nBcc: evil@mail.test\nX-Evil: 1";
    const std::string head = HeadOf(ComposeLinkMail(mail));
    EXPECT_EQ(head.find("\r\nBcc:"), std::string::npos) << head;
    EXPECT_EQ(head.find("\nX-Evil"), std::string::npos) << head;

    // Letters outside ASCII force the Base64 form of the subject, and the sixty x make it longer
    // than one encoded word may be.
    mail.fileName = std::string("R\xc3\xa4kning \xc3\xa5r 2024 ") + std::string(60, 'x') + ".pdf";
    const std::string encoded = HeadOf(ComposeLinkMail(mail));
    EXPECT_NE(encoded.find("Subject: =?UTF-8?B?"), std::string::npos) << encoded;
    // The loop variable is unsigned because a signed char would make such bytes negative, and they
    // would pass as less than 0x80.
    for (unsigned char c : encoded)
        EXPECT_LT(c, 0x80) << "headers stay ASCII";
}

TEST(MailLinkTokens, AreRandomAndOutliveARestart) {
    TempDir folder;
    std::set<std::string> tokens;
    {
        // This object is gone before the second one opens the same path, so what the second finds
        // must come from the disk.
        MailLinks links(folder / "links");
        for (int i = 0; i < 20; ++i)
            tokens.insert(links.Add("demo", "Documents/Budget.csv"));
        // A tab, a line break and a percent sign in the name would garble a stored line if they
        // were not escaped.
        tokens.insert(links.Add("erin", "a\tb\n%c.txt"));
    }
    // The set drops repeats, so 20 + 1 entries remain if no token came twice.
    EXPECT_EQ(tokens.size(), 21u) << "same file, new token each time";
    MailLinks again(folder / "links");
    for (const auto &token : tokens) {
        EXPECT_TRUE(MailLinks::IsWellFormedToken(token)) << token;
        ASSERT_TRUE(again.Find(token)) << token;
    }
    // Find can be dereferenced here because the loop above has stopped the test if a token was
    // missing.
    const auto odd = std::find_if(tokens.begin(), tokens.end(),
                                  [&](const std::string &t) { return again.Find(t)->first == "erin"; });
    ASSERT_NE(odd, tokens.end());
    EXPECT_EQ(again.Find(*odd)->second, "a\tb\n%c.txt");
    // A token of the right shape that was never given out, an empty one, a path, and a real one
    // with a character too few or too many.
    for (const std::string &unknown :
         std::vector<std::string>{std::string(32, '0'), std::string(""), std::string("../../x"),
                                  tokens.begin()->substr(1), *tokens.begin() + "0"})
        EXPECT_FALSE(again.Find(unknown)) << unknown;
}

} // namespace
