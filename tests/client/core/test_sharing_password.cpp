// The rule for sharing passwords and the message that refuses a password.
#include "core/sharing/sharing_password.h"
#include "scripted_prompts.h"

#include <QTest>

class SharingPasswordTest : public QObject {
    Q_OBJECT

private slots:
    void rule_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("problem");
        const QString tooShort = "sharedpasstooshort";
        const QString invalid = "sharedpassinvalid";
        QTest::newRow("empty") << "" << tooShort;
        QTest::newRow("4 characters") << "abcd" << tooShort;
        QTest::newRow("5 characters") << "abcde" << QString();
        QTest::newRow("12 characters") << "abcdefghijkl" << QString();
        QTest::newRow("13 characters") << "abcdefghijklm" << tooShort;
        QTest::newRow("every allowed kind") << "aZ09-._" << QString();
        QTest::newRow("letters beyond ASCII") << QString::fromUtf8("Åsa-Öljy") << QString();
        QTest::newRow("slash") << "abc/def" << invalid;
        QTest::newRow("blank") << "abc def" << invalid;
        QTest::newRow("exclamation mark") << "abcde!" << invalid;
        QTest::newRow("backslash") << "ab\\cde" << invalid;
        QTest::newRow("wrong length wins over a wrong character") << "ab!" << tooShort;
    }
    void rule() {
        QFETCH(QString, password);
        QFETCH(QString, problem);
        QCOMPARE(SharingPasswordProblem(password), problem);

        ScriptedPrompts prompts;
        QCOMPARE(AcceptSharingPassword(password), problem.isEmpty());
        QCOMPARE(prompts.Keys(), problem.isEmpty() ? QStringList() : QStringList{problem});
        if (!problem.isEmpty())
            QCOMPARE(prompts.messages.first().kind, MessageKind::Error);
    }
};

QTEST_GUILESS_MAIN(SharingPasswordTest)
#include "test_sharing_password.moc"
