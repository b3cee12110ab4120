// The mail-link rules without a server: cleaning what the user typed, the address check,
// and the command line.
#include "core/mail/mail_link_rules.h"
#include "core/util/process_services.h"
#include "core/util/tables.h"

#include <QTest>

// Checks the free functions that turn typed recipients and message text into a MAILALINK command.
// Qt Test calls each slot once per row of the matching _data slot, and the slot compares the
// result with the row's expected column. The text table loaded in initTestCase is the one state
// the slots share; placeholderRefused reads its placeholder from there.
class MailRulesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        SetProgramFolderOverride(qEnvironmentVariable("QUORIX_SOURCE_DIR") + "/");
        ReloadTables();
        // An empty placeholder would make placeholderRefused pass for the wrong reason, since
        // empty recipients are refused anyway. A failure here stops the whole run.
        QVERIFY(!GetText("mailafile.default").isEmpty());
    }

    void cleaning_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("recipients");
        QTest::newRow("two with semicolon") << "a@b.c; d@e.f"
                                            << "a@b.c,d@e.f";
        // Blanks go from inside an address too, not only from around it, and a comma already typed
        // stays.
        QTest::newRow("blanks everywhere") << " a @ b.c ,d@e.f "
                                           << "a@b.c,d@e.f";
        // Separators are swapped one for one. Empty entries are not dropped, so two semicolons
        // give two commas.
        QTest::newRow("semicolons only") << ";;"
                                         << ",,";
        QTest::newRow("empty") << ""
                               << "";
    }
    void cleaning() {
        QFETCH(QString, typed);
        QFETCH(QString, recipients);
        QCOMPARE(CleanRecipients(typed), recipients);
    }

    void messageLineBreaks_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("two lines") << "Hello\r\nthere"
                                   << "Hello<br>there";
        // A pair of carriage return and line feed makes one break, and so does a line feed alone,
        // even at the very end.
        QTest::newRow("line feed alone") << "Hello\nthere\n"
                                         << "Hello<br>there<br>";
        QTest::newRow("blank line") << "a\r\n\r\nb"
                                    << "a<br><br>b";
        QTest::newRow("one line") << "Hello"
                                  << "Hello";
    }
    void messageLineBreaks() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QCOMPARE(ConvertMailMessage(typed), message);
    }

    // The check looks at the whole text: the first "@" and the first "." at the second
    // position or later; the placeholder and texts that would change the command are refused.
    void addressCheck_data() {
        QTest::addColumn<QString>("recipients");
        QTest::addColumn<bool>("passes"); // the address check alone
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << "a@b.c" << true << true;
        QTest::newRow("two") << "a@b.c,d@e.f" << true << true;
        // The dot need not follow the at sign: here it is at index 1 and the at sign at index 3,
        // both past the first character.
        QTest::newRow("dot before the at") << "a.b@c" << true << true;
        QTest::newRow("empty") << "" << false << false;
        QTest::newRow("starts with at") << "@b.c" << false << false;
        QTest::newRow("starts with dot") << ".a@b.c" << false << false;
        QTest::newRow("no at") << "ab.c" << false << false;
        QTest::newRow("no dot") << "a@bc" << false << false;
        // The first at sign is at index 1 and the first dot at index 3, so the unusable second
        // entry is not noticed.
        QTest::newRow("only the first counts") << "a@b.c,@." << true << true;
        // From this row on the two answers differ: the address part is fine, but a control
        // character or one of the command's own separators makes acceptance fail.
        QTest::newRow("line break") << "a@b.c\r\nQUIT" << true << false;
        QTest::newRow("tab") << "a@b.c\td@e.f" << true << false;
        QTest::newRow("pair separator") << "a@b.c\\&username\\=x" << true << false;
        QTest::newRow("value separator") << "a@b.c\\=" << true << false;
    }
    void addressCheck() {
        QFETCH(QString, recipients);
        QFETCH(bool, passes);
        QFETCH(bool, accepted);
        QCOMPARE(PassesAddressCheck(recipients), passes);
        QCOMPARE(AcceptRecipients(recipients), accepted);
    }

    void placeholderRefused() {
        const QString placeholder = GetText("mailafile.default");
        QVERIFY(!AcceptRecipients(placeholder));
        // Cleaning removes blanks and swaps semicolons, so the placeholder may arrive spelled
        // differently. Both spellings must be refused.
        QVERIFY(!AcceptRecipients(CleanRecipients(placeholder)));
    }

    void commandLine() {
        // Folder and file name are joined with one slash, and the blanks in the password and file
        // name stay as they are. Pairs are parted by \& and keys from values by \=, which is why
        // recipients may not contain either.
        QCOMPARE(MailALinkLine("http://h/", "u", "p w", "/home/u/Docs", "a b.txt", "a@b.c,d@e.f"),
                 "MAILALINK http://h/ username\\=u\\&password\\=p w\\&filename\\=/home/u/Docs/a b.txt"
                 "\\&recepient\\=a@b.c,d@e.f");
        QCOMPARE(RecipientLines("a@b.c,d@e.f"), "a@b.c\nd@e.f");
    }
};

QTEST_GUILESS_MAIN(MailRulesTest)
#include "test_mail_rules.moc"
