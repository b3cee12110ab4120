// Sharing through the real relay and the reference server: the shared folder's password,
// the sharing command's menu texts and the sharing dialog, checked by what the client sent
// and by what the server keeps.
#include "core/session/storage_session.h"
#include "core/util/message_box.h"
#include "core/util/process_services.h"
#include "core/util/tables.h"
#include "gui/sharing/folder_sharing.h"
#include "gui/sharing/sharing_dialog.h"
#include "scripted_prompts.h"
#include "session_internals.h"
#include "storage_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Full paths in SETFOLDERPASS and REMFOLDERPASS are built on this, while PROTECT and UNPROTECT are
// sent with the bare folder name.
const QString kHome = "/home/frank";
// The same name is spelled out twice in the folder list of initTestCase, for the home folder and
// for Sub, so a change here has to be made there too.
const QString kMarker = "_XyAQ23__9ui";
// Stands for a dialog that has not finished. It must differ from QDialog::Rejected (0) and
// QDialog::Accepted (1), because confirm compares all three through one int.
constexpr int kStillOpen = -1;

// One signed-in session of the account frank with its sharing command; records every
// command line the client sends.
struct SharingPage {
    explicit SharingPage(int relayPort) : session(relayPort), sharing(session, nullptr) {
        // The handler keeps the address of this page, so a page must stay where it was built;
        // SignedInPage therefore hands it out by pointer. Recording starts before the sign-in,
        // which is why tests note the size of sent before the step they check.
        QObject::connect(&SessionInternals::Ftp(session), &TFtpClient::command,
                         [this](const QString &line) { sent << line; });
    }
    bool SignIn() { return session.Login("frank", "frank-pass"); }
    bool GoTo(const QString &folder) {
        // The listing is fetched anew after the change of folder because Entry looks names up in
        // the session's current listing. Success means that the session itself reports the
        // requested folder.
        if (!session.ProtectedCD(folder))
            return false;
        session.RefreshListing();
        return session.CurrentFolder() == folder;
    }
    TFileFoundData Entry(const QString &name) {
        // A name that is not listed yields a default entry instead of a failure. A test that must
        // know whether the entry exists asks FindEntry itself.
        return session.Listing().FindEntry(name).value_or(TFileFoundData());
    }
    QStringList SiteCommandsSince(qsizetype first) const {
        QStringList site;
        for (qsizetype i = first; i < sent.size(); ++i)
            if (sent[i].startsWith("SITE "))
                site << sent[i];
        return site;
    }
    ScriptedPrompts prompts;
    QStringList sent; // outlives the session, which may still send while it goes
    // Members are built in the order they are declared and destroyed in reverse. The session must
    // come before sharing, which is constructed from it, and after the prompts and the record that
    // are in use while it lives.
    StorageSession session;
    FolderSharing sharing;
};

// A value the server keeps about frank's folders ("folder NAME") or the account ("account").
QString ServerMark(const QString &root, const QString &section, const QString &key) {
    QFile file(root + "/frank.meta");
    // A file that can't be opened gives the same empty result as a missing key, so an expected
    // empty value also matches when nothing was ever stored.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString current;
    for (const QString &line : QString::fromUtf8(file.readAll()).split('\n')) {
        // A header such as "[folder ShareW]" makes "folder ShareW" the current section, and keys
        // count only inside the requested one. For the key "password" the line "password=sharew1"
        // gives "sharew1"; everything after the first equals sign is kept, further equals signs
        // included.
        if (line.startsWith('[') && line.endsWith(']'))
            current = line.mid(1, line.size() - 2);
        else if (current == section && line.startsWith(key + "="))
            return line.mid(key.size() + 1);
    }
    return {};
}

} // namespace

// One server fixture serves the whole run, while each test signs in with a page of its own. What a
// test changes on the server stays there for the later ones, so rows that alter a folder each have
// their own, and the folders whose state is merely displayed are left alone by the others.
class SharingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StorageFixture> fixture_;

    // Gives null when the sign-in fails. QVERIFY leaves its function without a value and can't be
    // used here, so each caller has to check the pointer before using it.
    std::unique_ptr<SharingPage> SignedInPage() {
        auto page = std::make_unique<SharingPage>(fixture_->RelayPort());
        if (!page->SignIn())
            return nullptr;
        return page;
    }
    QString FolderMark(const QString &folder, const QString &key) const {
        return ServerMark(fixture_->Root(), "folder " + folder, key);
    }

private slots:
    // Qt Test runs this once before the other tests, and a failure here keeps them from running.
    void initTestCase() {
        fixture_ = StartStorageFixture();
        QVERIFY2(fixture_->Started(), qPrintable(fixture_->Error()));
        const fs::path home = fixture_->Root().toStdString() + "/frank";
        // The directories are made straight on the server's disk, before any session lists them.
        // create_directories also makes missing parents, so frank's home and Sub come into being
        // here as well, and note.txt can be written afterwards.
        for (const char *folder : {"_XyAQ23__9ui", "Sub/_XyAQ23__9ui", "Plain", "ShareW", "StopMe",
                                   "Untouched", "Second", "Holder", "Change", "Rule", "Bang", "Prot",
                                   "Viewed", "ShownProt", "OnlyProt", "Dialog", "Nordic", "Empty"})
            fs::create_directories(home / folder);
        std::ofstream(home / "note.txt") << "note";

        // Folders shared and protected beforehand, set up the way the client does it.
        auto setup = SignedInPage();
        QVERIFY(setup);
        const QList<QPair<QString, QString>> passwords = {{"StopMe", "stopme1"}, {"Holder", "holder1"},
                                                          {"Change", "change1"}, {"Prot", "prot1x"},
                                                          {"Viewed", "viewme1"}, {"ShownProt", "shownp1"}};
        // The command takes the password first and the full path after it, as in "SETFOLDERPASS
        // stopme1 /home/frank/StopMe".
        for (const auto &[folder, password] : passwords)
            QCOMPARE(
                setup->session.SendSiteCommand("SETFOLDERPASS", password + " " + kHome + "/" + folder).code,
                200);
        // OnlyProt is protected but gets no password, which provides the case of a folder that is
        // protected without being shared.
        for (const QString folder : {"Prot", "ShownProt", "OnlyProt"})
            QCOMPARE(setup->session.SendSiteCommand("PROTECT", folder).code, 200);
        // Firm is missing from the directories above because this command provides it; the
        // "company folder" row of the menu test looks it up.
        QCOMPARE(setup->session.SendSiteCommand("CRCFF", "Firm").code, 200);
    }

    void sharedFolderPassword_data() {
        // The password set before the menu command runs; when empty, that step is skipped.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QStringList>("answers"); // then the question is cancelled
        QTest::addColumn<QStringList>("keys");
        // Holds just the answers that reach the server. An answer refused by the client's own rule
        // shows up in keys but not here.
        QTest::addColumn<QStringList>("sentPasswords");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("asked");
        QTest::newRow("taken at once") << "" << QStringList{"shared1"} << QStringList{"sharedpasschanged"}
                                       << QStringList{"shared1"} << "shared1" << 1;
        // The unchanged password is sent too: same22 goes out, brings the "same" message and a
        // second question, and fresh33 is then accepted. That makes two passwords sent, two
        // messages and two questions.
        QTest::newRow("same as before, then a new one")
            << "same22" << QStringList{"same22", "fresh33"}
            << QStringList{"sharedpassissame", "sharedpasschanged"} << QStringList{"same22", "fresh33"}
            << "fresh33" << 2;
        // The refused answer is the account's own sign-in password. It passes the client's rule
        // and is sent, the server turns it down, and the second question finds no answer left, so
        // keep44 remains.
        QTest::newRow("refused by the server, then cancelled")
            << "keep44" << QStringList{"frank-pass"} << QStringList{"changesharedpassfailed"}
            << QStringList{"frank-pass"} << "keep44" << 2;
        // Four letters are too few and thirteen too many, yet both give the "too short" message;
        // the space and the exclamation mark give the "invalid" one. The empty fifth answer ends
        // the questions without a message, hence five questions, four messages and nothing sent.
        QTest::newRow("refused by the rule, then an empty answer")
            << "keep55" << QStringList{"abcd", "abcdefghijklm", "ab cde", "abc!de", ""}
            << QStringList{"sharedpasstooshort", "sharedpasstooshort", "sharedpassinvalid",
                           "sharedpassinvalid"}
            << QStringList{} << "keep55" << 5;
    }
    void sharedFolderPassword() {
        QFETCH(QString, before);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, sentPasswords);
        QFETCH(QString, after);
        QFETCH(int, asked);
        auto page = SignedInPage();
        QVERIFY(page);
        // Sets the starting password directly on the server. Rows share one account, so a row that
        // depends on an earlier password must set it itself.
        if (!before.isEmpty())
            QVERIFY(page->session.SendSiteCommand("SHAREPASS", "frank " + before).code / 100 == 2);
        for (const QString &answer : answers)
            page->prompts.AnswerText(answer);
        // Taken after the preparation, so that its own SHAREPASS command isn't counted among those
        // sent by the menu command.
        const qsizetype first = page->sent.size();

        const TFileFoundData entry = page->Entry(kMarker);
        QCOMPARE(page->sharing.MenuCaptionKey(entry), QString("files.popup.sharedfolderpassword"));
        page->sharing.miSharingClick(entry);

        QCOMPARE(page->prompts.Keys(), keys);
        QStringList sent;
        for (const QString &line : page->SiteCommandsSince(first)) {
            QVERIFY2(line.startsWith("SITE SHAREPASS frank "), qPrintable(line));
            // Fields are counted from 0: in "SITE SHAREPASS frank shared1" the password is field
            // 3. Taking everything from there to the end would keep a password with spaces whole.
            sent << line.section(' ', 3);
        }
        QCOMPARE(sent, sentPasswords);
        // Asked again after every refusal, until an empty or cancelled answer.
        QCOMPARE(page->prompts.questions.size(), asked);
        // The password must be hidden while typed, and a repeated question has to look the same as
        // the first one.
        for (const TextRequest &question : page->prompts.questions) {
            QVERIFY(question.secret);
            QCOMPARE(question.caption, GetText("changeSharedPassword.caption"));
            QCOMPARE(question.prompt, GetText("changeSharedPassword.prompt"));
        }
        QCOMPARE(ServerMark(fixture_->Root(), "account", "share_password"), after);
    }

    void menuCaptionAndAvailability_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("canShare");
        const QString share = "files.popup.folder.share";
        QTest::newRow("shared folder at home")
            << kHome << kMarker << "files.popup.sharedfolderpassword" << true;
        // Viewed received its password in initTestCase; that password alone sets it apart from
        // Plain in the next row.
        QTest::newRow("folder with a password") << kHome << "Viewed"
                                                << "files.popup.folder.changeShare" << true;
        QTest::newRow("folder without one") << kHome << "Plain" << share << true;
        // Caption and permission are separate answers: this folder, the file and the parent entry
        // keep the ordinary share caption although sharing them is not possible.
        QTest::newRow("company folder") << kHome << "Firm" << share << false;
        QTest::newRow("file") << kHome << "note.txt" << share << false;
        QTest::newRow("marker name below home") << kHome + "/Sub" << kMarker << share << true;
        QTest::newRow("parent entry") << kHome + "/Sub"
                                      << ".." << share << false;
    }
    void menuCaptionAndAvailability() {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, key);
        QFETCH(bool, canShare);
        auto page = SignedInPage();
        QVERIFY(page);
        // A fresh sign-in already shows the home folder, so only other folders need a change.
        if (folder != kHome)
            QVERIFY(page->GoTo(folder));
        // Looked up without Entry, whose default value would let a misspelt name pass as an entry
        // that can't be shared.
        const auto entry = page->session.Listing().FindEntry(name);
        QVERIFY(entry);
        QCOMPARE(page->sharing.MenuCaptionKey(*entry), key);
        QCOMPARE(page->sharing.CanShare(*entry), canShare);
        // Expected in each row, including those where CanShare is false: offering the command
        // doesn't depend on the entry.
        QVERIFY(page->sharing.IsOffered());
    }

    // The marker name is the account's shared folder only in the home folder; elsewhere it
    // is shared like any folder.
    void markerOpensTheDialogOutsideHome_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("dialog");
        QTest::newRow("home") << kHome << false;
        QTest::newRow("below home") << kHome + "/Sub" << true;
    }
    void markerOpensTheDialogOutsideHome() {
        QFETCH(QString, folder);
        QFETCH(bool, dialog);
        auto page = SignedInPage();
        QVERIFY(page);
        if (folder != kHome)
            QVERIFY(page->GoTo(folder));
        // Stays empty unless the runner is called, which is how the check below tells that no
        // dialog appeared.
        QString shownName;
        // The runner takes the place of showing the dialog and supplies its result. Rejected
        // leaves the folder as it was.
        page->sharing.SetDialogRunner([&](TfrmSharing &shown) {
            shownName = shown.State().displayName;
            return int(QDialog::Rejected);
        });
        page->sharing.miSharingClick(page->Entry(kMarker));
        QCOMPARE(shownName, dialog ? kMarker : QString());
        // Exactly one of the two ways is taken: at home one password question and no dialog, below
        // home the dialog and no question. No answer is queued, so the question at home is
        // cancelled.
        QCOMPARE(page->prompts.questions.size(), dialog ? 0 : 1);
    }

private:
    // The dialog as it opens, and how its controls follow the share box and the edit.
    static void CheckDialogState(TfrmSharing &dialog, const QString &folder, const QString &password,
                                 bool shared, bool isProtected, bool allowWrite) {
        // A failed check returns from this helper alone; the runner that called it goes on, and Qt
        // Test still records the failure.
        const FolderSharingState &state = dialog.State();
        QCOMPARE(state.currentPassword, password);
        QCOMPARE(state.shared, shared);
        QCOMPARE(state.isProtected, isProtected);
        QCOMPARE(dialog.windowTitle(), FormatMessage(GetText("dlg.sharing.caption"), folder));
        QCOMPARE(dialog.ShareBox()->isChecked(), shared);
        QCOMPARE(dialog.AllowWriteBox()->isChecked(), allowWrite);
        QCOMPARE(dialog.PasswordEdit()->text(), password);
        QCOMPARE(dialog.PasswordEdit()->isEnabled(), shared);
        QCOMPARE(dialog.AllowWriteBox()->isEnabled(), shared);
        QCOMPARE(dialog.ViewPasswordButton()->isEnabled(), shared);

        // Checking the box opens the password for typing, at most 12 characters.
        if (!shared)
            dialog.ShareBox()->click();
        // The box is ticked from here on for every row: it either was at the start or has just
        // been clicked.
        QVERIFY(dialog.PasswordEdit()->isEnabled());
        QVERIFY(dialog.AllowWriteBox()->isEnabled());
        dialog.PasswordEdit()->clear();
        // Sixteen letters are typed and the first twelve remain. The edit was cleared first
        // because an old password would take up part of that length.
        QTest::keyClicks(dialog.PasswordEdit(), "abcdefghijklmnop");
        QCOMPARE(dialog.PasswordEdit()->text(), QString("abcdefghijkl"));
        // The button is off while the edit holds something other than the folder's current
        // password. Putting the old text back turns it on again for a shared folder, but not for
        // one that had no password.
        QVERIFY(!dialog.ViewPasswordButton()->isEnabled());
        dialog.PasswordEdit()->setText(password);
        QCOMPARE(dialog.ViewPasswordButton()->isEnabled(), shared);
        dialog.ShareBox()->click();
        QVERIFY(!dialog.PasswordEdit()->isEnabled());
        QVERIFY(!dialog.ViewPasswordButton()->isEnabled());
    }

private slots:
    void dialogShowsTheFolderState_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("shared");
        QTest::addColumn<bool>("isProtected");
        // Not simply the opposite of isProtected: Plain is neither shared nor protected, and its
        // write box still opens unticked.
        QTest::addColumn<bool>("allowWrite");
        QTest::newRow("not shared (no password from the server)") << "Plain"
                                                                  << "" << false << false << false;
        QTest::newRow("shared, writable") << "Viewed"
                                          << "viewme1" << true << false << true;
        QTest::newRow("shared, protected") << "ShownProt"
                                           << "shownp1" << true << true << false;
        QTest::newRow("protected, not shared") << "OnlyProt"
                                               << "" << false << true << false;
    }
    void dialogShowsTheFolderState() {
        QFETCH(QString, folder);
        QFETCH(QString, password);
        QFETCH(bool, shared);
        QFETCH(bool, isProtected);
        QFETCH(bool, allowWrite);
        auto page = SignedInPage();
        QVERIFY(page);
        // Without this flag the test would pass when the dialog never opened, since the checks run
        // inside the runner.
        bool ran = false;
        page->sharing.SetDialogRunner([&](TfrmSharing &dialog) {
            ran = true;
            CheckDialogState(dialog, folder, password, shared, isProtected, allowWrite);
            return int(QDialog::Rejected);
        });
        page->sharing.miSharingClick(page->Entry(folder));
        QVERIFY(ran);
    }

    void viewPassword_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("empty answer") << "" << QStringList{};
        QTest::newRow("wrong account password") << "frank-pas" << QStringList{"wrong_password"};
        QTest::newRow("the account's password") << "frank-pass" << QStringList{"show_password"};
    }
    void viewPassword() {
        QFETCH(QString, answer);
        QFETCH(QStringList, keys);
        auto page = SignedInPage();
        QVERIFY(page);
        // Queued before the dialog opens because the click in the runner asks for the account
        // password at once.
        page->prompts.AnswerText(answer);
        page->sharing.SetDialogRunner([&](TfrmSharing &dialog) {
            dialog.ViewPasswordButton()->click();
            return int(QDialog::Rejected);
        });
        page->sharing.miSharingClick(page->Entry("Viewed"));
        // One question in each row: neither an empty nor a wrong answer leads to a second one.
        QCOMPARE(page->prompts.questions.size(), 1);
        QVERIFY(page->prompts.questions.first().secret);
        QCOMPARE(page->prompts.questions.first().caption, GetText("dlg_enter_password.caption"));
        QCOMPARE(page->prompts.Keys(), keys);
        if (keys == QStringList{"show_password"}) {
            QVERIFY(page->prompts.messages.first().text.contains("viewme1"));
            QCOMPARE(page->prompts.messages.first().kind, MessageKind::Information);
        }
        // The folder's password may appear in a message only after the correct account password
        // was given.
        for (const MessageRequest &message : page->prompts.messages)
            QVERIFY(keys == QStringList{"show_password"} || !message.text.contains("viewme1"));
    }

    void confirm_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("share");
        QTest::addColumn<QString>("password"); // typed into the edit; empty: left as shown
        QTest::addColumn<bool>("allowWrite");
        // The SITE commands sent while OK is handled, in their exact order. What is sent when the
        // dialog opens or after it closes is not part of this.
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("serverPassword");
        QTest::addColumn<bool>("serverProtected");
        QTest::addColumn<bool>("listedShared");
        const QString perms = "SITE GETPERMS";
        const int ok = QDialog::Accepted;
        const int cancel = QDialog::Rejected;
        // Write access is settled first, then the permissions are asked for twice, and the
        // password goes last. The folder is not yet shared when UNPROTECT is sent.
        QTest::newRow("share with write access")
            << "ShareW" << true << "sharew1" << true
            << QStringList{"SITE UNPROTECT ShareW", perms, perms,
                           "SITE SETFOLDERPASS sharew1 " + kHome + "/ShareW"}
            << ok << QStringList{"dlg.sharing.shareFolder.succeeded"} << "sharew1" << false << true;
        // The escapes are the UTF-8 bytes of two letters outside ASCII, so the password has eight
        // characters in ten bytes. It must arrive in the command and in the server's file
        // unaltered.
        QTest::newRow("letters beyond ASCII")
            << "Nordic" << true << QString::fromUtf8("\xC3\x85sa-\xC3\x96ljy") << true
            << QStringList{"SITE UNPROTECT Nordic", perms, perms,
                           QString::fromUtf8("SITE SETFOLDERPASS \xC3\x85sa-\xC3\x96ljy ") + kHome +
                               "/Nordic"}
            << ok << QStringList{"dlg.sharing.shareFolder.succeeded"}
            << QString::fromUtf8("\xC3\x85sa-\xC3\x96ljy") << false << true;
        // With the share box cleared, the ticked write box has no effect: removing the password is
        // the one command sent.
        QTest::newRow("stop sharing")
            << "StopMe" << false << "" << true << QStringList{"SITE REMFOLDERPASS " + kHome + "/StopMe"} << ok
            << QStringList{"dlg.removePassword.ok"} << "" << false << false;
        // OK is not without effect here: the write box is unticked and the folder is not protected
        // yet, so PROTECT is sent and the server keeps the mark, with no message shown.
        QTest::newRow("OK without changes on a folder not shared")
            << "Untouched" << false << "" << false << QStringList{"SITE PROTECT Untouched"} << ok
            << QStringList{} << "" << true << false;
        // holder1 already belongs to the folder Holder. The refusal comes after PROTECT was
        // carried out, so Second ends up protected but without a password, and the dialog stays
        // open.
        QTest::newRow("password of another folder")
            << "Second" << true << "holder1" << false
            << QStringList{"SITE PROTECT Second", perms, perms,
                           "SITE SETFOLDERPASS holder1 " + kHome + "/Second"}
            << kStillOpen << QStringList{"dlg.sharedpassalreadyinuse"} << "" << true << false;
        // The folder is already writable, so no protection command is needed. The dialog closes
        // with Rejected although the password was changed, and so no new listing follows.
        QTest::newRow("new password of a shared folder")
            << "Change" << true << "change2" << true
            << QStringList{perms, perms, "SITE SETFOLDERPASS change2 " + kHome + "/Change"} << cancel
            << QStringList{"dlg.sharedpasschanged"} << "change2" << false << true;
        // The password rule is applied after the protection command: UNPROTECT goes out, while
        // neither the permission requests nor the password do.
        QTest::newRow("password too short")
            << "Rule" << true << "abcd" << true << QStringList{"SITE UNPROTECT Rule"} << kStillOpen
            << QStringList{"sharedpasstooshort"} << "" << false << false;
        // The edit opens empty for a folder without a password and is left so, which counts as too
        // short.
        QTest::newRow("share ticked without a password")
            << "Empty" << true << "" << false << QStringList{"SITE PROTECT Empty"} << kStillOpen
            << QStringList{"sharedpasstooshort"} << "" << true << false;
        QTest::newRow("password with a character not allowed")
            << "Bang" << true << "abc!de" << true << QStringList{"SITE UNPROTECT Bang"} << kStillOpen
            << QStringList{"sharedpassinvalid"} << "" << false << false;
        // The password stays as shown, so only the protection changes: one command, no message,
        // and prot1x is still in force.
        QTest::newRow("protected shared folder made writable")
            << "Prot" << true << "" << true << QStringList{"SITE UNPROTECT Prot"} << ok << QStringList{}
            << "prot1x" << false << true;
    }
    void confirm() {
        QFETCH(QString, folder);
        QFETCH(bool, share);
        QFETCH(QString, password);
        QFETCH(bool, allowWrite);
        QFETCH(QStringList, commands);
        QFETCH(int, result);
        QFETCH(QStringList, keys);
        QFETCH(QString, serverPassword);
        QFETCH(bool, serverProtected);
        QFETCH(bool, listedShared);
        auto page = SignedInPage();
        QVERIFY(page);
        QStringList sentOnOk;
        page->sharing.SetDialogRunner([&](TfrmSharing &dialog) {
            // A click toggles the box, so it is clicked only when its state differs from the
            // wanted one.
            if (dialog.ShareBox()->isChecked() != share)
                dialog.ShareBox()->click();
            if (!password.isEmpty())
                dialog.PasswordEdit()->setText(password);
            dialog.AllowWriteBox()->setChecked(allowWrite);
            // Must be in place before OK is handled, or the signal that carries the dialog's
            // result would be missed.
            QSignalSpy finished(&dialog, &QDialog::finished);
            const qsizetype first = page->sent.size();
            dialog.btnOKClick();
            // Read before the runner returns, so that commands sent once the dialog is over are
            // left out.
            sentOnOk = page->SiteCommandsSince(first);
            // The signal's single argument is the result code; no signal means that the dialog is
            // still open.
            return finished.isEmpty() ? kStillOpen : finished.first().first().toInt();
        });
        QSignalSpy listed(&page->session, &StorageSession::listingFinished);
        page->sharing.miSharingClick(page->Entry(folder));

        QCOMPARE(sentOnOk, commands);
        QCOMPARE(page->prompts.Keys(), keys);
        // The folder is listed again only after Accepted, and just once. An open dialog or one
        // closed with Rejected causes no listing.
        QCOMPARE(listed.size(), result == QDialog::Accepted ? 1 : 0);
        // After Accepted this entry comes from the new listing. Otherwise it is the one from the
        // sign-in, which already shows Change as shared.
        QCOMPARE(page->Entry(folder).shared, listedShared);
        QCOMPARE(FolderMark(folder, "password"), serverPassword);
        QCOMPARE(FolderMark(folder, "protected") == "1", serverProtected);
    }

    // The dialog as the user gets it: shown modally over its window, closed by its OK button.
    void okOfTheShownDialogListsTheFolderAgain() {
        auto page = SignedInPage();
        QVERIFY(page);
        QWidget window;
        window.resize(640, 480);
        window.show();
        // A second sharing command on the same session, this time with a real parent window; the
        // one inside the page has none.
        FolderSharing sharing(page->session, &window);
        bool wasModal = false;
        // Clicked once the dialog's own event loop runs; the requests before it also wait
        // for events, so an earlier queued click would find no dialog.
        sharing.SetDialogRunner([&](TfrmSharing &dialog) {
            // The dialog is the timer's context object, so the call is dropped if the dialog is
            // gone. Captured references stay valid because exec runs inside this runner.
            QTimer::singleShot(0, &dialog, [&] {
                wasModal = dialog.isVisible() && QApplication::activeModalWidget() == &dialog;
                dialog.OkButton()->click();
            });
            // Blocks until the queued click closes the dialog, and passes on the result that
            // decides about the new listing.
            return dialog.exec();
        });
        QSignalSpy listed(&page->session, &StorageSession::listingFinished);
        sharing.miSharingClick(page->Entry("Dialog"));
        QVERIFY(wasModal);
        QCOMPARE(listed.size(), 1);
        // Nothing was ticked, so OK protects the folder just as in the "OK without changes" row of
        // confirm, which shows that the click went the whole way to the server.
        QCOMPARE(FolderMark("Dialog", "protected"), QString("1"));
    }
};

// Provides main with the application object that widgets need. The generated moc file is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(SharingTest)
#include "test_sharing.moc"
