// Reading the server's replies and keeping secrets out of the log.
#include "core/session/command_replies.h"

#include <QTest>

class CommandRepliesTest : public QObject {
    Q_OBJECT

private slots:
    void freeSpaceWords_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<qint64>("freeSpace");
        QTest::addColumn<qint64>("quota");
        QTest::newRow("both numbers") << "200 2048 10240" << 2048LL << 10240LL;
        QTest::newRow("free space is a word") << "200 abc 1000" << -1000LL << 1000LL;
        QTest::newRow("no numbers") << "200" << -1000LL << -1000LL;
        QTest::newRow("error reply") << "500 Unknown command." << -1000LL << -1000LL;
        // Accounts of several terabytes: kilobyte counts past 2^31.
        QTest::newRow("beyond 32 bits") << "200 3221225472 8589934592" << 3221225472LL << 8589934592LL;
    }
    void freeSpaceWords() {
        QFETCH(QString, reply);
        QFETCH(qint64, freeSpace);
        QFETCH(qint64, quota);
        QCOMPARE(ReplyNumber(reply, 2, -1000), freeSpace);
        QCOMPARE(ReplyNumber(reply, 3, -1000), quota);
    }

    void newMail_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("mail");
        QTest::newRow("1") << "200 1" << true;
        QTest::newRow("0") << "200 0" << false;
        QTest::newRow("other number") << "200 2" << false;
        QTest::newRow("a word") << "200 yes" << false;
        QTest::newRow("nothing") << "200" << false;
    }
    void newMail() {
        QFETCH(QString, reply);
        QFETCH(bool, mail);
        QCOMPARE(NewMailFromReply(reply), mail);
    }

    void pwdFolder_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("folder");
        QTest::newRow("quoted") << "257 \"/home/demo\" is the current folder"
                                << "/home/demo";
        QTest::newRow("without quotes") << "257 /home/demo"
                                        << "";
        QTest::newRow("one quote") << "257 \"/home/demo"
                                   << "";
        QTest::newRow("empty quotes") << "257 \"\""
                                      << "";
    }
    void pwdFolder() {
        QFETCH(QString, reply);
        QFETCH(QString, folder);
        QCOMPARE(FolderFromPwdReply(reply), folder);
    }

    void buddyReply_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("buddy");
        QTest::newRow("with the blank") << "230 User demo signed in as kompis (shared folder x)." << true;
        QTest::newRow("at the very end") << "230 User demo signed in as kompis" << false;
        QTest::newRow("owner") << "230 User demo signed in." << false;
    }
    void buddyReply() {
        QFETCH(QString, reply);
        QFETCH(bool, buddy);
        QCOMPARE(IsBuddyReply(reply), buddy);
    }

    void sharedNames() {
        QCOMPARE(SharedNamesFromReply(200, "200 "), QStringList{""});
        QCOMPARE(SharedNamesFromReply(200, "200 A\\&B c\\&D"), QStringList({"A", "B c", "D"}));
        QCOMPARE(SharedNamesFromReply(550, "550 A"), QStringList());
    }

    void secretsMasked_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("logged");
        QTest::newRow("PASS") << "PASS demo-pass"
                              << "PASS ****";
        QTest::newRow("SHAREPASS") << "SITE SHAREPASS demo new secret"
                                   << "SITE SHAREPASS demo ****";
        QTest::newRow("SETFOLDERPASS") << "SITE SETFOLDERPASS s3cret /home/demo/My Folder"
                                       << "SITE SETFOLDERPASS **** /home/demo/My Folder";
        QTest::newRow("MAILALINK")
            << "MAILALINK a@b.c username\\=demo\\&password\\=demo-pass\\&filename\\=x\\&recepient\\=a@b.c"
            << "MAILALINK a@b.c username\\=demo\\&password\\=****\\&filename\\=x\\&recepient\\=a@b.c";
        QTest::newRow("a reply repeating MAILALINK")
            << "500 Unknown: mailalink x username\\=demo\\&password\\=demo-pass"
            << "500 Unknown: mailalink x username\\=demo\\&password\\=****";
        QTest::newRow("lower-case command") << "site sharepass demo pw"
                                            << "site sharepass demo ****";
        QTest::newRow("other commands unchanged") << "SITE GETPERMS"
                                                  << "SITE GETPERMS";
    }
    void secretsMasked() {
        QFETCH(QString, line);
        QFETCH(QString, logged);
        QCOMPARE(MaskSecrets(line), logged);
    }
};

QTEST_GUILESS_MAIN(CommandRepliesTest)
#include "test_command_replies.moc"
