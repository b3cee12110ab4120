// The sharing dialog with server replies the reference server does not give an owner:
// refusals of sharing and of stopping it, and folder-password replies without a password.
#include "core/session/storage_session.h"
#include "core/util/process_services.h"
#include "core/util/tables.h"
#include "gui/sharing/folder_sharing.h"
#include "gui/sharing/sharing_dialog.h"
#include "scripted_ftp_peer.h"
#include "scripted_prompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

namespace {

// The name matches the folder listed by the peer's SITE GETSHARED reply and the one expected later
// in the request SITE GETFOLDERPASS Box, so the three have to change together.
const TFileFoundData kBox("Box", true, 0);

// A session signed in to a peer whose home holds the folder "Box", shared or not.
struct PeerSession {
    // The replies are scripted before the session gets the port. A test may call peer.On again for
    // the same command before Login, and the later reply then replaces the one set here.
    explicit PeerSession(bool shared) {
        peer.On("PWD", "257 \"/home/u\" is current\r\n");
        peer.On("SITE GETSHARED", shared ? "200 Box\r\n" : "200 \r\n");
        peer.On("SITE GETPROTECTED", "200 \r\n");
        peer.On("SITE GETFOLDERPASS", shared ? "200 oldpw1\r\n" : "550 No password\r\n");
        session = std::make_unique<StorageSession>(peer.Port());
    }

    // Members are destroyed in reverse order, so the session goes first while the peer it is
    // connected to and the prompt recorder still exist. Keep the session last.
    ScriptedFtpPeer peer;
    ScriptedPrompts prompts;
    std::unique_ptr<StorageSession> session;
};

} // namespace

// Plays scripted server replies to the sharing dialog and checks what the user is told and how the
// dialog closes. Each test builds a PeerSession, adjusts its replies, logs in, and then either
// opens the dialog through FolderSharing with a runner that acts as the user, or constructs
// TfrmSharing directly to check layout and focus.
class SharingRepliesTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the other slots. The folder override has to come before
    // ReloadTables, so that the tables are read from the source tree.
    void initTestCase() {
        SetProgramFolderOverride(qEnvironmentVariable("QUORIX_SOURCE_DIR") + "/");
        ReloadTables();
    }

    // "shared" is the state at the start and "share" the state wanted on OK. An empty password
    // means the edit is left as it is.
    void refusals_data() {
        QTest::addColumn<bool>("shared");
        QTest::addColumn<bool>("share");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("result");
        const int ok = QDialog::Accepted;
        const int cancel = QDialog::Rejected;
        // The only row that expects Accepted: the dialog closes as accepted although an error is
        // shown. The rows for a folder that is already shared expect Rejected.
        QTest::newRow("sharing refused")
            << false << true << "boxpw1" << QByteArray("SITE SETFOLDERPASS") << QByteArray("550 No\r\n")
            << "dlg.sharing.shareFolder.failed" << ok;
        QTest::newRow("new password refused")
            << true << true << "newpw1" << QByteArray("SITE SETFOLDERPASS") << QByteArray("550 No\r\n")
            << "dlg.changesharedpassfailed" << cancel;
        QTest::newRow("stopping failed")
            << true << false << "" << QByteArray("SITE REMFOLDERPASS") << QByteArray("201 Failed\r\n")
            << "dlg.removePassword.failed" << cancel;
        // Reply 202 has a message of its own, while 201 and an unexpected code such as 500 share
        // the general failure message.
        QTest::newRow("stopping not allowed")
            << true << false << "" << QByteArray("SITE REMFOLDERPASS") << QByteArray("202 Not yours\r\n")
            << "dlg.removePassword.notAuthorized" << cancel;
        QTest::newRow("stopping answered otherwise")
            << true << false << "" << QByteArray("SITE REMFOLDERPASS") << QByteArray("500 What\r\n")
            << "dlg.removePassword.failed" << cancel;
    }
    void refusals() {
        QFETCH(bool, shared);
        QFETCH(bool, share);
        QFETCH(QString, password);
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, reply);
        QFETCH(QString, key);
        QFETCH(int, result);
        PeerSession s(shared);
        s.peer.On(command, reply);
        QVERIFY(s.session->Login("u", "p"));
        FolderSharing sharing(*s.session, nullptr);
        int closedWith = -1;
        // The runner takes the place of showing the dialog: it makes the user's changes, presses
        // OK and returns the result code to miSharingClick.
        sharing.SetDialogRunner([&](TfrmSharing &dialog) {
            // A click toggles the box, so it is made only when the state has to change. "new
            // password refused" starts checked and stays checked.
            if (dialog.ShareBox()->isChecked() != share)
                dialog.ShareBox()->click();
            if (!password.isEmpty())
                dialog.PasswordEdit()->setText(password);
            // The spy has to exist before OK is pressed, because finished is emitted during that
            // call. If the dialog stays open, closedWith remains -1, which equals neither Accepted
            // nor Rejected.
            QSignalSpy finished(&dialog, &QDialog::finished);
            dialog.btnOKClick();
            if (!finished.isEmpty())
                closedWith = finished.first().first().toInt();
            return closedWith;
        });
        sharing.miSharingClick(kBox);
        // Comparing the whole list also catches a second prompt. A mismatch leaves the test here,
        // before first() is called on what might be an empty list.
        QCOMPARE(s.prompts.Keys(), QStringList{key});
        QCOMPARE(s.prompts.messages.first().kind, MessageKind::Error);
        QCOMPARE(closedWith, result);
    }

    // Every text of the dialog is shown whole, and the edit has room for the longest password.
    void layoutShowsWholeTexts() {
        PeerSession s(true);
        QVERIFY(s.session->Login("u", "p"));
        TfrmSharing dialog(*s.session, {"Box", "Box", "oldpw1", true, false});
        // The layout gives the widgets their final sizes when the dialog is shown, so nothing is
        // measured before it is exposed.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QList<QWidget *> texts = {
            dialog.ShareBox(), dialog.AllowWriteBox(), dialog.ViewPasswordButton(),
            dialog.OkButton(), dialog.CancelButton(),  dialog.findChild<QLabel *>("lblPassword")};
        for (QWidget *widget : texts)
            QVERIFY2(widget->width() >= widget->sizeHint().width(), qPrintable(widget->objectName()));
        // The height a wrapped text needs depends on the width it got, so the label is measured at
        // its actual width.
        QVERIFY(dialog.TopLabel()->height() >= dialog.TopLabel()->heightForWidth(dialog.TopLabel()->width()));
        QLineEdit *edit = dialog.PasswordEdit();
        // The mask character depends on the style, so the width is measured with twelve of the
        // current one and not with letters.
        const QChar mask(edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit));
        QVERIFY(edit->width() > edit->fontMetrics().horizontalAdvance(QString(12, mask)));
    }

    // Sharing an unshared folder from the keyboard: Space checks the box and the next Tab
    // reaches the password; a click on the box goes to the password at once.
    void shareBoxHandsOnToThePassword_data() {
        // After Space the focus stays on the box, so Tab leads to the password. After a click it
        // is already in the password, so the same Tab goes one further, to cbAllowWrite.
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<QString>("focusAfterToggle");
        QTest::addColumn<QString>("focusAfterTab");
        QTest::newRow("Space, then Tab") << true << "cbShare"
                                         << "edPassword";
        QTest::newRow("click, then Tab") << false << "edPassword"
                                         << "cbAllowWrite";
    }
    void shareBoxHandsOnToThePassword() {
        QFETCH(bool, byKey);
        QFETCH(QString, focusAfterToggle);
        QFETCH(QString, focusAfterTab);
        PeerSession s(false);
        QVERIFY(s.session->Login("u", "p"));
        TfrmSharing dialog(*s.session, {"Box", "Box", QString(), false, false});
        dialog.show();
        dialog.activateWindow();
        // Keyboard focus exists only in an active window; without this wait focusWidget() could be
        // null.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(QApplication::focusWidget(), dialog.ShareBox());
        // The mouse click aims near the left edge, where the check mark is, since the middle of a
        // wide box may lie beyond its text and not react.
        if (byKey)
            QTest::keyClick(dialog.ShareBox(), Qt::Key_Space);
        else
            QTest::mouseClick(dialog.ShareBox(), Qt::LeftButton, {},
                              QPoint(4, dialog.ShareBox()->height() / 2));
        QVERIFY(dialog.ShareBox()->isChecked());
        QCOMPARE(QApplication::focusWidget()->objectName(), focusAfterToggle);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), focusAfterTab);
    }

    // Only code 200 may deliver a password. The 550 and 201 rows carry the text secret1 too, so
    // code that ignored the status would show it and fail.
    void folderPasswordReply_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("password");
        QTest::newRow("200 with a password") << QByteArray("200 secret1\r\n") << "secret1";
        QTest::newRow("200 alone") << QByteArray("200\r\n") << "";
        QTest::newRow("550") << QByteArray("550 secret1\r\n") << "";
        QTest::newRow("201 with text") << QByteArray("201 secret1\r\n") << "";
    }
    void folderPasswordReply() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, password);
        PeerSession s(true);
        s.peer.On("SITE GETFOLDERPASS", reply);
        QVERIFY(s.session->Login("u", "p"));
        FolderSharing sharing(*s.session, nullptr);
        // A start value that differs from the empty string, so a dialog that never opens cannot
        // pass for one without a password.
        QString shown = "(no dialog)";
        sharing.SetDialogRunner([&](TfrmSharing &dialog) {
            shown = dialog.State().currentPassword;
            return int(QDialog::Rejected);
        });
        sharing.miSharingClick(kBox);
        QCOMPARE(shown, password);
        // Proves that the password was really requested; the rows expecting an empty one could
        // otherwise pass without any request.
        QVERIFY(s.peer.Received().contains("SITE GETFOLDERPASS Box"));
    }
};

// The macro supplies main with the QApplication that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(SharingRepliesTest)
#include "test_sharing_replies.moc"
