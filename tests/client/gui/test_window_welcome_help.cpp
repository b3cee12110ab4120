// The welcome page's sign-in boxes and the help panel's pages: which page it opens for
// whom, the portal sign-in, the logout page and the panel's close button.
#include "core/util/log.h"
#include "recording_web_server.h"
#include "running_devserver.h"
#include "running_relay.h"
#include "scripted_prompts.h"
#include "storage_fixture.h"
#include "window_test_folder.h"
#include "window_test_main.h"
#include "window_under_test.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

// The loaded page's text once the browser has finished loading (empty on time-out).
QString LoadedText(QWebEngineView &view, QSignalSpy &loads) {
    // The load may have finished before this call, and wait() only reacts to a further signal, so
    // a load already recorded must skip the wait.
    if (loads.isEmpty() && !loads.wait(15000))
        return {};
    // A page that has just loaded may not be laid out yet and read as no text: ask again until
    // it has some.
    QString text;
    // One budget of about 15000 ms is shared by waiting for an answer and by pausing between
    // questions. An empty answer that took one 50 ms step costs 150 with the pause, so about a
    // hundred such rounds fit before the loop gives up.
    for (int waited = 0; text.isEmpty() && waited < 15000;) {
        bool done = false;
        // The browser hands the text over later through this callback, not as a return value. The
        // flag tells an answer that came back empty from one that has not arrived yet.
        view.page()->toPlainText([&](const QString &plain) {
            text = plain;
            done = true;
        });
        // qWait runs the event loop, without which the callback could not arrive while this
        // function is waiting.
        for (; !done && waited < 15000; waited += 50)
            QTest::qWait(50);
        if (text.isEmpty()) {
            QTest::qWait(100);
            waited += 100;
        }
    }
    // Still empty if the budget ran out, so a caller looking for certain words fails its check
    // instead of hanging.
    return text;
}

} // namespace

// The server fixture, the text and view folder and the recording web server live as long as the
// whole run, while the tests build a window of their own. What a test changes in the folder
// therefore outlives it: init() puts back the two view values, but a test that changes an entry of
// the text table has to put it back itself.
class WindowWelcomeHelpTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StorageFixture> fixture_;
    std::unique_ptr<WindowTestFolder> folder_;
    // Stands in for the help, logout and welcome sites. Tests judge the client by the requests
    // listed here, so the list has to be emptied before a count means anything.
    std::unique_ptr<RecordingWebServer> web_;

    // The help and logout addresses of the text table on the recording server.
    void PointHelpAtRecorder() {
        // The client replaces %LANG with the value of help.language, which is why the tests look
        // for /help/sv/online and /help/sv/offline. Keep the language set here and those paths in
        // step.
        folder_->SetText("help.url.online", web_->Url("/help/%LANG/online"));
        folder_->SetText("help.url.offline", web_->Url("/help/%LANG/offline"));
        folder_->SetText("help.url.logout", web_->Url("/logout"));
        folder_->SetText("help.language", "sv");
    }

private slots:
    void initTestCase() {
        folder_ = std::make_unique<WindowTestFolder>();
        // Without an address the welcome page is the local index, so windows in tests about other
        // things do not probe a web server when they open.
        folder_->SetText("welcome.url", "");
        web_ = std::make_unique<RecordingWebServer>();
        PointHelpAtRecorder();
        fixture_ = std::make_unique<StorageFixture>();
        // When a check fails in initTestCase, Qt Test runs none of the test functions, so they may
        // rely on a started fixture.
        QVERIFY2(fixture_->Started(), qPrintable(fixture_->Error()));
    }
    // Runs before every data row, not just once for a test function. Requests left by the previous
    // row would otherwise be counted again, and a row's view values would leak into the next one.
    void init() {
        web_->requests.clear();
        folder_->SetView("ctrlbrowser.url_is_local", "false");
        folder_->SetView("help.hasclosebutton", "true");
    }
    void cleanupTestCase() {
        fixture_.reset();
        web_.reset();
        folder_.reset();
    }

    // A password needs five characters and no blank among them, and the user name must be more
    // than blanks. "ab cd" is five characters long yet refused, since only four are left without
    // the blank.
    void signInButtonNeedsFiveCharacters_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("four characters") << "demo"
                                         << "abcd" << false;
        QTest::newRow("five characters") << "demo"
                                         << "abcde" << true;
        QTest::newRow("five with a blank among them") << "demo"
                                                      << "ab cd" << false;
        QTest::newRow("no user name") << ""
                                      << "abcdef" << false;
        QTest::newRow("user name of blanks") << "   "
                                             << "abcdef" << false;
    }
    void signInButtonNeedsFiveCharacters() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, enabled);
        WindowUnderTest under(fixture_->RelayPort());
        TWelcomeFrame &welcome = under.window.Welcome();
        welcome.UserNameBox().setText(user);
        // The password is typed last and by key events, so the button is judged as it stands after
        // the final key, with both boxes filled.
        QTest::keyClicks(&welcome.PasswordBox(), password);
        QCOMPARE(welcome.LoginButton().isEnabled(), enabled);
        // The tooltip changes with the button: while it is disabled, the text asks for user name
        // and password to be checked.
        QCOMPARE(welcome.LoginButton().toolTip(),
                 GetText(enabled ? "loginbutton.tooltip" : "loginbutton.checkuserpass.tooltip", false));
    }

    // Blanks go from the middle as well as from the ends: " de mo " becomes "demo" and "no
    // pe-pass" becomes "nope-pass".
    void blanksAreRemovedBeforeSignIn_data() {
        QTest::addColumn<QString>("typedUser");
        QTest::addColumn<QString>("typedPassword");
        QTest::addColumn<QString>("cleanUser");
        QTest::addColumn<QString>("cleanPassword");
        QTest::addColumn<bool>("signsIn");
        QTest::newRow("blanks around and inside") << " de mo "
                                                  << " demo-pass "
                                                  << "demo"
                                                  << "demo-pass" << true;
        // The cleaned password is still the wrong one for this account, so the sign-in is really
        // attempted and refused, and the name box can be checked afterwards.
        QTest::newRow("wrong password keeps the cleaned name") << "fr ank "
                                                               << "no pe-pass"
                                                               << "frank"
                                                               << "nope-pass" << false;
    }
    void blanksAreRemovedBeforeSignIn() {
        QFETCH(QString, typedUser);
        QFETCH(QString, typedPassword);
        QFETCH(QString, cleanUser);
        QFETCH(QString, cleanPassword);
        QFETCH(bool, signsIn);
        ScriptedPrompts prompts;
        WindowUnderTest under(fixture_->RelayPort());
        // Attached before the sign-in to catch the request itself. Its two arguments are what
        // leaves the welcome page, so they show that the cleaning happens there and not further on
        // in the session.
        QSignalSpy requested(&under.window.Welcome(), &TWelcomeFrame::loginRequested);
        QCOMPARE(under.SignIn(typedUser, typedPassword), signsIn);
        QCOMPARE(requested.size(), 1);
        QCOMPARE(requested[0][0].toString(), cleanUser);
        QCOMPARE(requested[0][1].toString(), cleanPassword);
        if (signsIn) {
            QCOMPARE(under.window.Session().UserName(), cleanUser);
        } else {
            QCOMPARE(under.window.Welcome().UserNameBox().text(), cleanUser);
            QVERIFY(!prompts.messages.isEmpty());
        }
    }

    void enterMovesOnThenSignsIn_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("signsIn");
        QTest::newRow("acceptable password") << "frank-pass" << true;
        // Four characters are below the minimum of five, so Enter must do nothing at all: no
        // sign-in, no message, and the boxes keep their text.
        QTest::newRow("password too short") << "fran" << false;
    }
    void enterMovesOnThenSignsIn() {
        QFETCH(QString, password);
        QFETCH(bool, signsIn);
        ScriptedPrompts prompts;
        WindowUnderTest under(fixture_->RelayPort());
        under.window.activateWindow();
        // Qt reports a focus widget only for the active window, so without this wait the focus
        // check below could fail for reasons unrelated to Enter.
        QVERIFY(QTest::qWaitForWindowActive(&under.window));
        TWelcomeFrame &welcome = under.window.Welcome();
        QCOMPARE(welcome.PasswordBox().echoMode(), QLineEdit::Password);
        welcome.UserNameBox().setFocus();
        QTest::keyClicks(&welcome.UserNameBox(), "frank");
        QTest::keyClick(&welcome.UserNameBox(), Qt::Key_Return);
        // The first Enter moves on to the password box and must not start a sign-in, which the
        // next line confirms.
        QCOMPARE(QApplication::focusWidget(), &welcome.PasswordBox());
        QVERIFY(!under.window.Session().IsSignedIn());
        QTest::keyClicks(&welcome.PasswordBox(), password);
        QTest::keyClick(&welcome.PasswordBox(), Qt::Key_Return);
        // Nothing waits between the key and this check, so the row passes only if the sign-in is
        // complete when the key click returns.
        QCOMPARE(under.window.Session().IsSignedIn(), signsIn);
        QVERIFY(prompts.messages.isEmpty());
        // Signed in, the boxes are emptied; otherwise they keep what was typed.
        QCOMPARE(welcome.UserNameBox().text(), signsIn ? QString() : QString("frank"));
        QCOMPARE(welcome.PasswordBox().text(), signsIn ? QString() : password);
    }

    // The welcome page: the web page when its server answers the probe (with the program's
    // version), the local "not found" page when nothing answers, the local index without an
    // address.
    void welcomePageChoice_data() {
        // The first column is a label that the test turns into an address, because the ports are
        // known only at run time. The second is either "web" or a path below the test folder's
        // root.
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("expectedPage");
        QTest::addColumn<bool>("unreachable");
        QTest::newRow("answering server") << "recorder"
                                          << "web" << false;
        QTest::newRow("nothing listening") << "closed"
                                           << "data/z2/welcome/notfound.html" << true;
        // An answer is not enough: a server that reports the page as missing leads to the same
        // local page and the same log line as no server at all.
        QTest::newRow("server says not found") << "refusing"
                                               << "data/z2/welcome/notfound.html" << true;
        QTest::newRow("no address") << ""
                                    << "data/z2/welcome/index.html" << false;
    }
    void welcomePageChoice() {
        QFETCH(QString, where);
        QFETCH(QString, expectedPage);
        QFETCH(bool, unreachable);
        QString address;
        if (where == "recorder")
            address = web_->Url("/welcome");
        else if (where == "refusing")
            address = web_->Url("/missing/welcome");
        else if (where == "closed")
            address = QStringLiteral("http://127.0.0.1:%1/welcome").arg(testsupport::FreeLoopbackPort());
        // Has to be set before the window is built, because the address is read during
        // construction. It is emptied again straight after, ahead of the checks, so that a failing
        // row cannot pass its address on to later tests.
        folder_->SetText("welcome.url", address);
        LogCapture log;
        WindowUnderTest under(fixture_->RelayPort());
        folder_->SetText("welcome.url", "");
        // The web page is opened with the version string as its query, directly after the "?". The
        // local pages carry no query.
        const QUrl expected = expectedPage == "web" ? QUrl(address + "?" + GetVersionString())
                                                    : QUrl::fromLocalFile(folder_->Root() + expectedPage);
        // The probe and the page load both run after the constructor has returned, so the address
        // is polled. The log is read only once the final page is known.
        QTRY_COMPARE_WITH_TIMEOUT(under.window.Welcome().Browser().url(), expected, 15000);
        QCOMPARE(log.Contains("Welcome page not reachable."), unreachable);
        if (expectedPage == "web") {
            QCOMPARE(web_->To("/welcome").size(), 1);
            // The probe uses HEAD, which asks whether the page is there without fetching its body.
            QCOMPARE(web_->To("/welcome")[0].method, QByteArray("HEAD"));
        }
    }

    // A refused sign-in leaves the page ready for the next one.
    void signInAfterARefusal_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("wrong password") << "frank"
                                        << "wrong-pass";
        QTest::newRow("unknown account") << "nobody"
                                         << "nobody-pass";
        QTest::newRow("locked account") << "dave"
                                        << "dave-pass";
    }
    // The same window is used for both sign-ins, so anything the refusal left behind in the
    // session or on the page would spoil the second one. A refusal shows exactly one message.
    void signInAfterARefusal() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        ScriptedPrompts prompts;
        WindowUnderTest under(fixture_->RelayPort());
        QVERIFY(!under.SignIn(user, password));
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(under.window.Welcome().isVisible());
        QVERIFY(under.SignIn("frank", "frank-pass"));
        QCOMPARE(under.window.ShownPage(), SessionPage::Files);
    }

    // Enter or the sign-in button again while the first sign-in still waits for the server.
    void secondSignInWhileSigningIn_data() {
        QTest::addColumn<bool>("byEnter");
        QTest::newRow("Enter in the password box") << true;
        QTest::newRow("sign-in button") << false;
    }
    // The sign-in runs the event loop while it waits for the server, so a timer can fire inside
    // the SignIn call. It polls every millisecond for the connecting state and then presses Enter
    // or the button once.
    void secondSignInWhileSigningIn() {
        QFETCH(bool, byEnter);
        ScriptedPrompts prompts;
        LogCapture log;
        WindowUnderTest under(fixture_->RelayPort());
        TWelcomeFrame &welcome = under.window.Welcome();
        bool pressedDuringSignIn = false;
        QTimer again;
        again.setInterval(1);
        connect(&again, &QTimer::timeout, this, [&] {
            if (under.window.Session().ConnectionStateValue() != StorageSession::Connecting)
                return;
            // Stopped before the press, so that a further tick cannot press a second time.
            again.stop();
            pressedDuringSignIn = true;
            if (byEnter)
                QTest::keyClick(&welcome.PasswordBox(), Qt::Key_Return);
            else
                QTest::mouseClick(&welcome.LoginButton(), Qt::LeftButton);
        });
        again.start();
        QVERIFY(under.SignIn("frank", "frank-pass"));
        again.stop();
        // Without this check the test would also pass if the timer never met the connecting state
        // and nothing was pressed.
        QVERIFY(pressedDuringSignIn);
        // Gives a wrongly started second sign-in time to show itself, as a message, a lost session
        // or another greeting in the log.
        QTest::qWait(200);
        QVERIFY(under.window.Session().IsSignedIn());
        QCOMPARE(under.window.Session().UserName(), QString("frank"));
        QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.Keys().join(",")));
        // The server's 230 reply is logged once for a completed sign-in, so a count of two would
        // mean that the second press got through.
        QCOMPARE(log.CountContaining("230 User frank signed in"), 1);
    }

    // Which page the help panel opens, whether it posts the portal sign-in, and whether the
    // sign-out opens the logout page.
    void helpPagesAndLogout_data() {
        QTest::addColumn<QString>("urlIsLocal");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("logoutPage");
        QTest::newRow("local pages") << "true"
                                     << "demo"
                                     << "demo-pass" << QByteArray() << QByteArray() << false;
        // Letter case matters: "TRUE" does not select the local help pages as "true" does, yet it
        // still keeps the logout page from opening.
        QTest::newRow("TRUE is web help without logout")
            << "TRUE"
            << "demo"
            << "demo-pass" << QByteArray("POST") << QByteArray("/help/sv/online") << false;
        QTest::newRow("web help") << "false"
                                  << "demo"
                                  << "demo-pass" << QByteArray("POST") << QByteArray("/help/sv/online")
                                  << true;
        // The user name is the same as in the rows above, and only the password makes this a buddy
        // sign-in. The portal sign-in is not posted then, but the logout page still opens.
        QTest::newRow("buddy gets the offline page")
            << "false"
            << "demo"
            << "holiday-pass" << QByteArray("GET") << QByteArray("/help/sv/offline") << true;
    }
    void helpPagesAndLogout() {
        QFETCH(QString, urlIsLocal);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(bool, logoutPage);
        folder_->SetView("ctrlbrowser.url_is_local", urlIsLocal);
        ScriptedPrompts prompts;
        WindowUnderTest under(fixture_->RelayPort());
        // The request made at start-up has to arrive before the list is cleared below. If it came
        // later, it would be counted as an effect of the help click.
        if (urlIsLocal != "true") // the panel starts on the offline page
            QTRY_COMPARE_WITH_TIMEOUT(web_->To("/help/sv/offline").size(), 1, 15000);
        QVERIFY(under.SignIn(user, password));
        QSignalSpy loads(&under.help->Browser(), &QWebEngineView::loadFinished);
        web_->requests.clear();
        under.window.imgHelpClick();
        QVERIFY(loads.wait(15000));
        // An empty path marks the local row: the page must be an existing file, and the recorder
        // must have seen no request.
        if (path.isEmpty()) {
            QVERIFY(under.help->CurrentHelpUrl().isLocalFile());
            QVERIFY(QFileInfo::exists(under.help->CurrentHelpUrl().toLocalFile()));
            QVERIFY(web_->requests.isEmpty());
        } else {
            const QList<RecordedRequest> requests = web_->To(path);
            QCOMPARE(requests.size(), 1);
            QCOMPARE(requests[0].method, method);
            if (method == "GET") {
                QCOMPARE(requests[0].headers.value("accept-language"), QByteArray("sv"));
            } else {
                QCOMPARE(requests[0].headers.value("content-type"),
                         QByteArray("application/x-www-form-urlencoded"));
                // Only the end of the form is compared, for example
                // "&username=demo&password=demo-pass". The plain text matches because these names
                // and passwords contain nothing that a form has to encode.
                QVERIFY(requests[0].body.endsWith("&username=" + user.toUtf8() +
                                                  "&password=" + password.toUtf8()));
            }
        }
        // Queued ahead of the call, because the question is asked and answered inside Logout().
        prompts.Answer(MessageResult::Yes); // "disconnect?"
        loads.clear();
        under.window.Logout();
        QVERIFY(!under.window.Session().IsSignedIn());
        // A page that must not open gives no signal to wait for, so that case allows a fixed 300
        // ms for a stray request to turn up before counting.
        if (logoutPage)
            QVERIFY(loads.wait(15000));
        else
            QTest::qWait(300);
        QCOMPARE(web_->To("/logout").size(), logoutPage ? 1 : 0);
    }

    // The button exists only for the exact value "true"; "TRUE" and an empty value count as no.
    void closeButtonOnlyWhenAsked_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("closeButton");
        QTest::newRow("true") << "true" << true;
        QTest::newRow("TRUE") << "TRUE" << false;
        QTest::newRow("false") << "false" << false;
        QTest::newRow("empty") << "" << false;
    }
    void closeButtonOnlyWhenAsked() {
        QFETCH(QString, value);
        QFETCH(bool, closeButton);
        // Set before the window is built, since the panel is checked for its button right after
        // construction. init() restores the value for the next row.
        folder_->SetView("help.hasclosebutton", value);
        WindowUnderTest under(fixture_->RelayPort());
        QCOMPARE(under.help->CloseButton() != nullptr, closeButton);
        // The panel is still closed here, so isVisible() would be false for the button whatever
        // its own state. isVisibleTo() asks whether it would show along with the panel.
        if (closeButton)
            QVERIFY(under.help->CloseButton()->isVisibleTo(under.help.get()));
        under.window.imgHelpClick();
        QVERIFY(under.window.HelpShown());
        QCOMPARE(under.window.Button("imgHelp").toolTip(), GetText("helpclose.tooltip", false));
        // With a close button the panel is closed through it, otherwise by a second help click.
        // Both ways must also turn the help button's tooltip back.
        if (closeButton)
            QTest::mouseClick(under.help->CloseButton(), Qt::LeftButton);
        else
            under.window.imgHelpClick();
        QVERIFY(!under.window.HelpShown());
        QCOMPARE(under.window.Button("imgHelp").toolTip(), GetText("helpopen.tooltip", false));
    }

    // However quickly the help button, the panel's close button and the sign-out follow one
    // another, the panel ends where the help button's state says, beside the window.
    void panelFollowsTheHelpState_data() {
        // A "help" step toggles the panel, "settle" waits until the slider rests, and steps
        // without it strike while the panel is moving. So help, settle, help, help means open,
        // close, open again during the slide in, and the panel ends shown.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("shown");
        QTest::newRow("open") << QStringList{"help"} << true;
        QTest::newRow("open, then close when out") << QStringList{"help", "settle", "help"} << false;
        QTest::newRow("close by the help button while sliding out") << QStringList{"help", "help"} << false;
        QTest::newRow("close by the close button while sliding out") << QStringList{"help", "close"} << false;
        QTest::newRow("open again while sliding in") << QStringList{"help", "settle", "help", "help"} << true;
        QTest::newRow("sign-out while sliding out") << QStringList{"help", "signout"} << false;
    }
    void panelFollowsTheHelpState() {
        QFETCH(QStringList, steps);
        QFETCH(bool, shown);
        folder_->SetView("ctrlbrowser.url_is_local", "true");
        ScriptedPrompts prompts;
        WindowUnderTest under(fixture_->RelayPort());
        QVERIFY(under.SignIn("frank", "frank-pass"));
        TZpFormSlider &slider = under.help->Slider();
        for (const QString &step : steps) {
            if (step == "help") {
                under.window.imgHelpClick();
            } else if (step == "close") {
                QTest::mouseClick(under.help->CloseButton(), Qt::LeftButton);
            } else if (step == "signout") {
                prompts.Answer(MessageResult::Yes); // "disconnect?"
                under.window.Logout();
                QVERIFY(!under.window.Session().IsSignedIn());
            } else {
                QTRY_VERIFY_WITH_TIMEOUT(!slider.IsTicking(), 5000);
            }
        }
        // Compared before the slider has arrived: the wanted state follows the clicks at once, and
        // the movement has to catch up with it.
        QCOMPARE(under.window.HelpShown(), shown);
        const TZpFormSlider::State end = shown ? TZpFormSlider::Out : TZpFormSlider::In;
        QTRY_COMPARE_WITH_TIMEOUT(slider.CurrentState(), end, 5000);
        // Arriving once is not enough. After three more ticks the state must be unchanged, which
        // catches a slider that turns round again because of an earlier step.
        QTest::qWait(3 * TZpFormSlider::kTickMs);
        QCOMPARE(slider.CurrentState(), end);
        QCOMPARE(under.help->isVisible(), shown);
        // The panel's left edge touches the window's right edge: a window at x 100 that is 800
        // wide puts the panel at x 900. Its top is lowered by the controlpanel.top view value.
        if (shown)
            QCOMPARE(under.help->pos(), QPoint(under.window.x() + under.window.width(),
                                               under.window.y() + GetViewInt("controlpanel.top")));
    }

    // Signing in while the help panel is out signs in to the portal too.
    void signInWithHelpOpenPostsTheSignIn() {
        ScriptedPrompts prompts;
        WindowUnderTest under(fixture_->RelayPort());
        // The first request comes from building the window and the second from opening the panel
        // while signed out. Waiting for the first before the click keeps the two apart.
        QTRY_COMPARE_WITH_TIMEOUT(web_->To("/help/sv/offline").size(), 1, 15000);
        under.window.imgHelpClick();
        QTRY_COMPARE_WITH_TIMEOUT(web_->To("/help/sv/offline").size(), 2, 15000);
        QVERIFY(web_->To("/help/sv/online").isEmpty());
        QVERIFY(under.SignIn("frank", "frank-pass"));
        // No further click is made, so this POST must come from the sign-in itself, with the panel
        // already out.
        QTRY_COMPARE_WITH_TIMEOUT(web_->To("/help/sv/online").size(), 1, 15000);
        QCOMPARE(web_->To("/help/sv/online")[0].method, QByteArray("POST"));
        QVERIFY(web_->To("/help/sv/online")[0].body.endsWith("&username=frank&password=frank-pass"));
    }

    // The portal receives the help panel's sign-in: a password with "&" and "=" still opens
    // the account's storage page.
    void portalSignInThroughTheHelpPanel() {
        // In a form body "&" separates fields and "=" separates name from value. Sent as it is,
        // this password would arrive as "pa" followed by a field named "ss"; it has to travel as
        // pa%26ss%3Dw0rd.
        const std::string password = "pa&ss=w0rd";
        // This test needs a portal that really checks the sign-in, so it runs its own server and
        // relay instead of the shared fixture. Port 0 lets the system pick a free port, which
        // portalPort() then reports.
        testsupport::RunningDevServer server({{"gina", password}}, {"--portal", "127.0.0.1:0"});
        QVERIFY2(server.ok(), server.error.c_str());
        // The file name is the proof: it can appear in the page text only if the portal accepted
        // the sign-in and listed this account's folder.
        testsupport::WriteFile(server.Home("gina") / "gina-notes.txt", "notes\n");
        testsupport::RunningRelay relay("127.0.0.1:" + std::to_string(server.port()));
        QVERIFY2(relay.ok(), relay.error.c_str());
        const QString portal = QStringLiteral("http://127.0.0.1:%1").arg(server.portalPort());
        folder_->SetText("help.url.online", portal + "/help/%LANG/online");
        folder_->SetText("help.url.offline", portal + "/help/%LANG/offline");
        folder_->SetText("help.language", "en");

        ScriptedPrompts prompts;
        WindowUnderTest under(relay.port());
        QVERIFY(under.SignIn("gina", QString::fromStdString(password)));
        QSignalSpy loads(&under.help->Browser(), &QWebEngineView::loadFinished);
        under.window.imgHelpClick();
        const QString text = LoadedText(under.help->Browser(), loads);
        // Put back before the two checks below, because a failing check leaves the function at
        // once and later tests would then look for their help pages on a server that has gone.
        PointHelpAtRecorder();
        QVERIFY2(text.contains("gina-notes.txt"), qPrintable(text));
        // Also rules out a page that shows the portal's refusal.
        QVERIFY2(!text.contains("user name or the password"), qPrintable(text));
    }
};

WINDOW_TEST_MAIN(WindowWelcomeHelpTest)
#include "test_window_welcome_help.moc"
