// The proxy credentials dialog on the offscreen platform.

#include "relay/dialog/credentials_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// Drives the dialog through child widgets looked up by object name and checks what each way of
// leaving it does to the credential store. OK writes the typed pair and its token, Cancel empties
// the store, and any other close keeps the earlier token. Each slot builds its own store before
// the dialog that refers to it, so the store outlives the dialog and no state passes between
// tests.
class CredentialsDialogTest : public QObject {
    Q_OBJECT

private slots:
    void opensWithTheProxyAndEmptyFields() {
        CredentialStore store;
        // The store starts filled, so the empty fields below show that earlier credentials are not
        // offered again.
        store.Set("earlier", "secret");
        CredentialsDialog dialog("proxy.internal", store);
        QCOMPARE(dialog.windowTitle(), QString("Proxy authorization required"));
        QCOMPARE(dialog.findChild<QLabel *>("proxyLabel")->text(), QString("Proxy: proxy.internal"));
        QVERIFY(dialog.findChild<QLineEdit *>("nameEdit")->text().isEmpty());
        QVERIFY(dialog.findChild<QLineEdit *>("passwordEdit")->text().isEmpty());
        QCOMPARE(dialog.findChild<QLineEdit *>("passwordEdit")->echoMode(), QLineEdit::Password);
        QVERIFY(dialog.findChild<QPushButton *>("okButton")->isDefault());
    }

    void okStoresNameAndPasswordAndTheirToken() {
        CredentialStore store;
        CredentialsDialog dialog("proxy.internal", store);
        dialog.show();
        QTest::keyClicks(dialog.findChild<QLineEdit *>("nameEdit"), "Aladdin");
        QTest::keyClicks(dialog.findChild<QLineEdit *>("passwordEdit"), "open sesame");
        QTest::mouseClick(dialog.findChild<QPushButton *>("okButton"), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(dialog.isHidden());
        QCOMPARE(QString::fromStdString(store.Name()), QString("Aladdin"));
        QCOMPARE(QString::fromStdString(store.Password()), QString("open sesame"));
        // Base64 of "Aladdin:open sesame": 19 bytes make six full groups and one left over, hence
        // 28 characters ending in "==".
        QCOMPARE(QString::fromStdString(store.Token()), QString("QWxhZGRpbjpvcGVuIHNlc2FtZQ=="));
    }

    void fieldsTakeAtMost49Characters() {
        CredentialStore store;
        CredentialsDialog dialog("proxy.internal", store);
        dialog.show();
        // Of the 60 keystrokes the field must drop the last 11.
        QTest::keyClicks(dialog.findChild<QLineEdit *>("nameEdit"), QString(60, 'n'));
        QTest::mouseClick(dialog.findChild<QPushButton *>("okButton"), Qt::LeftButton);
        QCOMPARE(store.Name().size(), std::size_t(49));
    }

    void cancelClearsEverything() {
        CredentialStore store;
        // Without earlier values the emptiness checks below would pass even if Cancel did nothing.
        store.Set("earlier", "secret");
        CredentialsDialog dialog("proxy.internal", store);
        dialog.show();
        QTest::keyClicks(dialog.findChild<QLineEdit *>("nameEdit"), "typed");
        QTest::mouseClick(dialog.findChild<QPushButton *>("cancelButton"), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(store.Name().empty());
        QVERIFY(store.Password().empty());
        QVERIFY(store.Token().empty());
    }

    void closingOtherwiseLeavesTheToken() {
        CredentialStore store;
        store.Set("earlier", "secret");
        CredentialsDialog dialog("proxy.internal", store);
        dialog.show();
        QTest::keyClicks(dialog.findChild<QLineEdit *>("nameEdit"), "typed");
        // QDialog's default close handling calls reject(), so clearing the store there instead of
        // on the Cancel button would fail this test.
        dialog.close();
        QCOMPARE(QString::fromStdString(store.Token()),
                 QString::fromStdString(EncodeCredentials("earlier", "secret")));
    }
};

QTEST_MAIN(CredentialsDialogTest)
#include "credentials_dialog_test.moc"
