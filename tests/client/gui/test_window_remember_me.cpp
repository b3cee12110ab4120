// "Remember my password" on the welcome page, against a real secret store (the keyring
// daemon on a session bus of the test's own), the real relay and the reference server: the
// option only where a store answers, the next start signing in by itself and its stop, the
// question at sign-out, a refused remembered password, and no password in any file.
#include "core/signin/secret_service_store.h"
#include "core/util/settings_store.h"
#include "gui/mainwindow/remember_me_flow.h"
#include "private_secret_store.h"
#include "scripted_prompts.h"
#include "storage_fixture.h"
#include "window_test_folder.h"
#include "window_under_test.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <unistd.h>

namespace {

PrivateSecretStore *secretStore = nullptr;

constexpr int kSignInMs = 30000;

// What the store itself holds for the user, asked apart from the window.
std::optional<QString> StoredPassword(const QString &user) {
    SecretServiceStore store;
    std::optional<QString> result;
    bool done = false;
    store.Read(user, [&](std::optional<QString> password) {
        result = std::move(password);
        done = true;
    });
    for (int waited = 0; !done && waited < 20000; waited += 20)
        QTest::qWait(20);
    return result;
}

bool StorePassword(const QString &user, const QString &password) {
    SecretServiceStore store;
    bool ok = false;
    bool done = false;
    store.Write(user, password, [&](bool written) {
        ok = written;
        done = true;
    });
    for (int waited = 0; !done && waited < 20000; waited += 20)
        QTest::qWait(20);
    return ok;
}

// Signs in from the welcome page with the box ticked and waits until the store has it.
bool SignInRemembering(WindowUnderTest &under, const QString &user, const QString &password) {
    QSignalSpy remembered(&under.engine.rememberedSignIn, &RememberedSignIn::remembered);
    under.window.Welcome().RememberBox().setChecked(true);
    if (!under.SignIn(user, password))
        return false;
    return (!remembered.isEmpty() || remembered.wait(20000)) && remembered.first().first().toBool();
}

} // namespace

class WindowRememberMeTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StorageFixture> fixture_;
    std::unique_ptr<WindowTestFolder> folder_;
    bool keyringStarted_ = false;

    std::string PasswordFiles(const std::string &password) {
        std::string found;
        for (const auto &file : secretStore->FilesContaining(password))
            found += file.string() + " ";
        return found;
    }

private slots:
    void initTestCase() {
        QVERIFY2(secretStore->ok(), secretStore->error.c_str());
        folder_ = std::make_unique<WindowTestFolder>();
        folder_->SetText("welcome.url", "");
        folder_->SetView("ctrlbrowser.url_is_local", "true");
        fixture_ = std::make_unique<StorageFixture>();
        QVERIFY2(fixture_->Started(), qPrintable(fixture_->Error()));
    }
    // Every case but the first has the keyring daemon running.
    void init() {
        if (QByteArray(QTest::currentTestFunction()) == "noOptionWithoutSecretStore" || keyringStarted_)
            return;
        QVERIFY2(secretStore->StartKeyring(), secretStore->error.c_str());
        keyringStarted_ = true;
    }
    void cleanupTestCase() {
        fixture_.reset();
        folder_.reset();
    }

    // Runs first: the bus is up but no secret store runs on it yet (init starts it after).
    void noOptionWithoutSecretStore() {
        ScriptedPrompts prompts;
        WindowUnderTest under(fixture_->RelayPort());
        QVERIFY(!under.engine.rememberedSignIn.Offered());
        QVERIFY(!under.window.Welcome().RememberBox().isVisible());
        under.window.StartRememberedSignIn();
        QVERIFY(!under.window.Welcome().AutoSignInShown());
        QVERIFY(under.SignIn("demo", "demo-pass"));
        QVERIFY(RememberedUserName().isEmpty());
        prompts.Answer(MessageResult::Yes); // "disconnect?"
        under.window.Logout();
        QVERIFY(!under.window.Session().IsSignedIn());
        QCOMPARE(prompts.Keys(), QStringList{"disconnect"});
    }

    // The box in the tool bar: after the password box in the Tab order, its text whole and
    // clear of the other controls (this case runs again at twice the scale).
    void rememberBoxInTheToolbar() {
        WindowUnderTest under(fixture_->RelayPort());
        TWelcomeFrame &welcome = under.window.Welcome();
        QCheckBox &box = welcome.RememberBox();
        QVERIFY(box.isVisible());
        QVERIFY(!box.text().isEmpty());
        QVERIFY2(box.width() >= box.sizeHint().width() && box.height() >= box.sizeHint().height(),
                 "the box's text is cut");
        const QRect toolbar = welcome.PasswordBox().parentWidget()->rect();
        QVERIFY(toolbar.contains(box.geometry()));
        for (QWidget *other :
             {static_cast<QWidget *>(&welcome.PasswordBox()), static_cast<QWidget *>(&welcome.UserNameBox()),
              static_cast<QWidget *>(&welcome.LoginButton())})
            QVERIFY2(!box.geometry().intersects(other->geometry()), qPrintable(other->objectName()));
        QVERIFY(box.mapTo(&under.window, box.rect().bottomRight()).x() < under.window.width());

        under.window.activateWindow();
        welcome.PasswordBox().setFocus();
        QTRY_VERIFY(welcome.PasswordBox().hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), &box);
        const bool before = box.isChecked();
        QTest::keyClick(&box, Qt::Key_Space);
        QCOMPARE(box.isChecked(), !before);
    }

    void rememberedPasswordSignsInAtTheNextStart() {
        ScriptedPrompts prompts;
        {
            WindowUnderTest first(fixture_->RelayPort());
            QVERIFY(SignInRemembering(first, "demo", "demo-pass"));
        }
        QCOMPARE(RememberedUserName(), QString("demo"));
        QCOMPARE(StoredPassword("demo"), std::optional<QString>("demo-pass"));
        QVERIFY2(PasswordFiles("demo-pass").empty(), PasswordFiles("demo-pass").c_str());

        WindowUnderTest next(fixture_->RelayPort());
        TWelcomeFrame &welcome = next.window.Welcome();
        next.window.RememberMe().SetDelay(300);
        next.window.StartRememberedSignIn();
        QTRY_VERIFY_WITH_TIMEOUT(welcome.AutoSignInShown(), 20000);
        QVERIFY2(welcome.AutoSignInLabel().text().contains("demo"),
                 qPrintable(welcome.AutoSignInLabel().text()));
        QVERIFY(welcome.AutoSignInLabel().isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(next.window.Session().IsSignedIn(), kSignInMs);
        QCOMPARE(next.window.Session().UserName(), QString("demo"));
        QVERIFY(!welcome.AutoSignInShown());
        QVERIFY(prompts.Keys().isEmpty());
        QVERIFY2(PasswordFiles("demo-pass").empty(), PasswordFiles("demo-pass").c_str());
    }

    void stopTheAutomaticSignIn_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Esc") << true;
        QTest::newRow("Cancel") << false;
    }
    void stopTheAutomaticSignIn() {
        QFETCH(bool, escape);
        QCOMPARE(RememberedUserName(), QString("demo"));
        WindowUnderTest under(fixture_->RelayPort());
        TWelcomeFrame &welcome = under.window.Welcome();
        under.window.RememberMe().SetDelay(120000);
        under.window.StartRememberedSignIn();
        QTRY_VERIFY_WITH_TIMEOUT(welcome.AutoSignInShown(), 20000);
        if (escape) {
            under.window.activateWindow();
            welcome.PasswordBox().setFocus();
            QTRY_VERIFY(welcome.PasswordBox().hasFocus());
            QTest::keyClick(&welcome.PasswordBox(), Qt::Key_Escape);
        } else {
            QTest::mouseClick(&welcome.AutoSignInCancel(), Qt::LeftButton);
        }
        QVERIFY(!welcome.AutoSignInShown());
        QVERIFY(!under.window.RememberMe().Waiting());
        QCOMPARE(under.window.Session().ConnectionStateValue(), int(StorageSession::NotConnected));
        // The page stays filled in: the sign-in button takes it from here.
        QCOMPARE(welcome.UserNameBox().text(), QString("demo"));
        QCOMPARE(welcome.PasswordBox().text(), QString("demo-pass"));
        QVERIFY(welcome.RememberBox().isChecked());
        QVERIFY(welcome.LoginButton().isEnabled());
        // Still remembered for the next start.
        QCOMPARE(RememberedUserName(), QString("demo"));
    }

    // No first, then Yes: the password stays, then it goes.
    void signOutOffersToForget_data() {
        QTest::addColumn<bool>("forget");
        QTest::newRow("keep it") << false;
        QTest::newRow("forget it") << true;
    }
    void signOutOffersToForget() {
        QFETCH(bool, forget);
        ScriptedPrompts prompts;
        WindowUnderTest under(fixture_->RelayPort());
        under.window.RememberMe().SetDelay(0);
        under.window.StartRememberedSignIn();
        QTRY_VERIFY_WITH_TIMEOUT(under.window.Session().IsSignedIn(), kSignInMs);
        QSignalSpy forgotten(&under.engine.rememberedSignIn, &RememberedSignIn::forgotten);
        prompts.Answer(MessageResult::Yes); // "disconnect?"
        prompts.Answer(forget ? MessageResult::Yes : MessageResult::No);
        under.window.Logout();
        QVERIFY(!under.window.Session().IsSignedIn());
        QCOMPARE(prompts.Keys(), (QStringList{"disconnect", "forgetpassword"}));
        QVERIFY2(prompts.messages[1].text.contains("demo"), qPrintable(prompts.messages[1].text));
        if (forget) {
            QVERIFY(!forgotten.isEmpty() || forgotten.wait(20000));
            QVERIFY(forgotten.first().first().toBool());
            QVERIFY(RememberedUserName().isEmpty());
            QCOMPARE(StoredPassword("demo"), std::nullopt);
            QVERIFY(!under.window.Welcome().RememberBox().isChecked());
        } else {
            QCOMPARE(RememberedUserName(), QString("demo"));
            QCOMPARE(StoredPassword("demo"), std::optional<QString>("demo-pass"));
        }
    }

    // The box starts ticked for a remembered password; untick it and sign in: it is forgotten.
    void untickedSignInForgets() {
        QVERIFY(StorePassword("demo", "demo-pass"));
        WriteRememberedUserName("demo");
        ScriptedPrompts prompts;
        WindowUnderTest under(fixture_->RelayPort());
        QCheckBox &box = under.window.Welcome().RememberBox();
        QVERIFY(box.isChecked());
        QSignalSpy forgotten(&under.engine.rememberedSignIn, &RememberedSignIn::forgotten);
        box.setChecked(false);
        QVERIFY(under.SignIn("demo", "demo-pass"));
        QVERIFY(!forgotten.isEmpty() || forgotten.wait(20000));
        QVERIFY(RememberedUserName().isEmpty());
        QCOMPARE(StoredPassword("demo"), std::nullopt);
    }

    // The password was changed on the server since it was remembered.
    void refusedRememberedPasswordIsForgotten() {
        QVERIFY(StorePassword("frank", "frank-old-pass"));
        WriteRememberedUserName("frank");
        ScriptedPrompts prompts;
        WindowUnderTest under(fixture_->RelayPort());
        QSignalSpy forgotten(&under.engine.rememberedSignIn, &RememberedSignIn::forgotten);
        under.window.RememberMe().SetDelay(0);
        under.window.StartRememberedSignIn();
        QTRY_VERIFY_WITH_TIMEOUT(!prompts.messages.isEmpty(), kSignInMs);
        QCOMPARE(prompts.Keys(), QStringList{"connectfail"});
        QVERIFY(!under.window.Session().IsSignedIn());
        QVERIFY(!forgotten.isEmpty() || forgotten.wait(20000));
        QVERIFY(RememberedUserName().isEmpty());
        QCOMPARE(StoredPassword("frank"), std::nullopt);
        QVERIFY(!under.window.Welcome().RememberBox().isChecked());

        // The next start asks, as without a remembered password.
        WindowUnderTest next(fixture_->RelayPort());
        next.window.RememberMe().SetDelay(0);
        next.window.StartRememberedSignIn();
        QTest::qWait(500);
        QVERIFY(!next.window.Welcome().AutoSignInShown());
        QCOMPARE(next.window.Session().ConnectionStateValue(), int(StorageSession::NotConnected));
    }
};

int main(int argc, char **argv) {
    // The private home, XDG folders and session bus before anything of Qt looks for them.
    PrivateSecretStore store;
    secretStore = &store;
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    WindowRememberMeTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_window_remember_me.moc"
