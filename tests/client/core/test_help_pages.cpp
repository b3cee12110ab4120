// Which help and welcome page is opened and how: local pages, the portal sign-in form, the
// offline page with the user's language, the logout page, and the welcome page's probe.
#include "core/help/help_page_request.h"
#include "core/help/welcome_credentials.h"
#include "core/help/welcome_page_probe.h"
#include "core/util/log.h"
#include "core/util/process_services.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>

namespace {

// The base for the web cases: rows change single fields and leave the rest. %LANG stands where the
// language goes, so with "sv" the online address becomes /help/sv/online.
HelpSettings WebHelp() {
    HelpSettings settings;
    settings.urlIsLocal = "false";
    settings.localPage = "index.html";
    settings.onlineUrl = "http://127.0.0.1:4480/help/%LANG/online";
    settings.offlineUrl = "http://127.0.0.1:4480/help/%LANG/offline";
    settings.logoutUrl = "http://127.0.0.1:4480/logout";
    settings.language = "sv";
    return settings;
}

// Answers every request with the given status line, once per connection.
class TinyHttpServer : public QObject {
public:
    explicit TinyHttpServer(QByteArray statusLine) : status_(std::move(statusLine)) {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *socket = server_.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // A request may come in pieces, so the text is gathered until the blank line that
                // ends the headers. Bodies are not awaited, which is enough for a HEAD request.
                request_ += socket->readAll();
                if (request_.contains("\r\n\r\n")) {
                    // The zero length and the close tell the client that the answer is complete,
                    // so it does not wait for a body.
                    socket->write(status_ + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                }
            });
        });
    }
    quint16 Port() const { return server_.serverPort(); }
    QByteArray Request() const { return request_; }

private:
    QTcpServer server_;
    QByteArray status_;
    QByteArray request_;
};

} // namespace

class HelpPagesTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before the first test, so that the local pages resolve to the fixed folder the expected
    // file addresses are written with.
    void initTestCase() { SetProgramFolderOverride("/opt/quorix/"); }

    void choice_data() {
        QTest::addColumn<QString>("urlIsLocal");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("buddy");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("post");
        QTest::addColumn<QByteArray>("languageHeader");
        QTest::newRow("local") << "true"
                               << "demo" << false << "file:///opt/quorix/data/z2/help/index.html" << false
                               << QByteArray();
        // The setting is compared as exact text: "TRUE" does not count as "true" and leads to web
        // help, here the offline page because no user is given.
        QTest::newRow("TRUE is web help")
            << "TRUE"
            << "" << false << "http://127.0.0.1:4480/help/sv/offline" << false << QByteArray("sv");
        QTest::newRow("signed out") << "false"
                                    << "" << false << "http://127.0.0.1:4480/help/sv/offline" << false
                                    << QByteArray("sv");
        // Signing in turns the request into a POST of the form to the online page. The language is
        // then expected in the address alone, with no Accept-Language header.
        QTest::newRow("signed in") << "false"
                                   << "demo" << false << "http://127.0.0.1:4480/help/sv/online" << true
                                   << QByteArray();
        // The user name is present, yet a buddy session gets the offline page and no form, so the
        // credentials are not sent.
        QTest::newRow("buddy session")
            << "false"
            << "demo" << true << "http://127.0.0.1:4480/help/sv/offline" << false << QByteArray("sv");
    }
    void choice() {
        QFETCH(QString, urlIsLocal);
        QFETCH(QString, user);
        QFETCH(bool, buddy);
        QFETCH(QString, url);
        QFETCH(bool, post);
        QFETCH(QByteArray, languageHeader);
        HelpSettings settings = WebHelp();
        settings.urlIsLocal = urlIsLocal;
        const HelpPageRequest request = ChooseHelpPage(settings, user, "pa ss", buddy);
        QCOMPARE(request.url, QUrl(url));
        QCOMPARE(request.post, post);
        // Stays empty when the header is missing, which matches the empty value in the rows that
        // expect none.
        QByteArray language;
        for (const auto &[name, value] : request.headers)
            if (name == "Accept-Language")
                language = value;
        QCOMPARE(language, languageHeader);
        if (post)
            QVERIFY(request.headers.contains(
                qMakePair(QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded"))));
    }

    void signInFormKeepsItsFieldsWhateverThePassword_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("plain") << "demo"
                               << "demo-pass";
        // Unescaped, this password would split into password=a, b=c and password=x, giving seven
        // fields where five are expected.
        QTest::newRow("ampersand and equals") << "demo"
                                              << "a&b=c&password=x";
        // Each character here is easily lost in form encoding: a plus could turn into a blank, and
        // a literal %20 could be decoded once too often.
        QTest::newRow("plus, percent, blank, non-ASCII") << "dëmo"
                                                         << "1+1 %20 ü";
    }
    void signInFormKeepsItsFieldsWhateverThePassword() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        const QByteArray body = PortalSignInBody(user, password);
        QVERIFY(body.startsWith(
            "targetpage=/portal/Storage_External&module=com.tavrel.hub.LoginModule&action=verify&username="));
        // QUrlQuery does not read a plus as a blank, though form encoding does, so it is
        // translated first. A real plus in the password has to be sent as %2B and is untouched by
        // this. The replacement works in place, hence the copy.
        QUrlQuery form(QString::fromLatin1(QByteArray(body).replace('+', "%20")));
        // Three fixed fields plus user name and password. The count catches a value that broke out
        // into fields of its own.
        QCOMPARE(form.queryItems().size(), 5);
        QCOMPARE(form.queryItemValue("username", QUrl::FullyDecoded), user);
        QCOMPARE(form.queryItemValue("password", QUrl::FullyDecoded), password);
    }

    void logoutPage_data() {
        QTest::addColumn<QString>("urlIsLocal");
        QTest::addColumn<QString>("logout");
        QTest::addColumn<QUrl>("expected");
        QTest::newRow("web help") << "false"
                                  << "http://127.0.0.1:4480/logout" << QUrl("http://127.0.0.1:4480/logout");
        // Here the exact text "false" is required. "TRUE" therefore selects web help in the choice
        // above but gives no logout page; an empty address means there is nothing to open.
        QTest::newRow("FALSE is not exactly false") << "FALSE"
                                                    << "http://127.0.0.1:4480/logout" << QUrl();
        QTest::newRow("TRUE") << "TRUE"
                              << "http://127.0.0.1:4480/logout" << QUrl();
        QTest::newRow("no address") << "false"
                                    << "" << QUrl();
    }
    void logoutPage() {
        QFETCH(QString, urlIsLocal);
        QFETCH(QString, logout);
        QFETCH(QUrl, expected);
        HelpSettings settings = WebHelp();
        settings.urlIsLocal = urlIsLocal;
        settings.logoutUrl = logout;
        QCOMPARE(LogoutPageUrl(settings), expected);
    }

    void signInRules_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("acceptable");
        // The password limit lies between these two rows: four characters are refused and five
        // accepted.
        QTest::newRow("four characters") << "demo"
                                         << "abcd" << false;
        QTest::newRow("five characters") << "demo"
                                         << "abcde" << true;
        QTest::newRow("no user name") << ""
                                      << "abcdef" << false;
        // Blanks are removed before the check, inner ones too: " ab cd " has seven characters but
        // shrinks to "abcd", which is one too short.
        QTest::newRow("blanks do not count") << " de mo "
                                             << " ab cd " << false;
    }
    void signInRules() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, acceptable);
        // The check gets values already stripped, so the pair of functions is tested in the order
        // in which they have to be used.
        QCOMPARE(CredentialsAcceptable(WithoutBlanks(user), WithoutBlanks(password)), acceptable);
        QCOMPARE(WithoutBlanks(" de mo "), QString("demo"));
    }

    void welcomeProbe_data() {
        QTest::addColumn<QString>("server"); // "ok", "error", "none", "empty"
        QTest::addColumn<QString>("expected");
        // PORT is filled in once the server has its port. The text after the question mark is the
        // version passed to Start.
        QTest::newRow("answers") << "ok"
                                 << "http://127.0.0.1:PORT/welcome/?1.2.3";
        QTest::newRow("answers with an error") << "error"
                                               << "file:///opt/quorix/data/z2/welcome/notfound.html";
        QTest::newRow("nobody listens") << "none"
                                        << "file:///opt/quorix/data/z2/welcome/notfound.html";
        // Without an address there is nothing to probe. The local index page is chosen instead of
        // the not-found page, and no failure is logged.
        QTest::newRow("no address") << "empty"
                                    << "file:///opt/quorix/data/z2/welcome/index.html";
    }
    void welcomeProbe() {
        QFETCH(QString, server);
        QFETCH(QString, expected);
        TinyHttpServer http(server == "error" ? "HTTP/1.1 404 Not Found" : "HTTP/1.1 200 OK");
        quint16 port = http.Port();
        if (server == "none") {
            // Listening briefly yields a port that was free a moment ago. When the block ends the
            // listener is gone, so a connection to that port is refused.
            QTcpServer closed;
            closed.listen(QHostAddress::LocalHost);
            port = closed.serverPort(); // free again when closed goes
        }
        const QString address =
            server == "empty" ? QString() : QString("http://127.0.0.1:%1/welcome/").arg(port);
        expected.replace("PORT", QString::number(port));
        // Set up before the probe starts, so that a message logged early is captured as well.
        LogCapture log;
        WelcomePageProbe probe;
        QSignalSpy chosen(&probe, &WelcomePageProbe::chosen);
        probe.Start(address, "1.2.3");
        // wait counts only signals that arrive while it runs. The probe must therefore emit chosen
        // after Start has returned, even when the address is empty and no request is needed.
        QVERIFY(chosen.wait(8000));
        QCOMPARE(chosen.first().at(0).toUrl(), QUrl(expected));
        // The probe asks for the headers alone, and for the plain address: the version is part of
        // the chosen page's address but not of this request.
        if (server == "ok")
            QVERIFY(http.Request().startsWith("HEAD /welcome/ HTTP/1.1"));
        // The message has to appear for both kinds of failure and stay away in the other two rows.
        QCOMPARE(log.Contains("Welcome page not reachable."), server == "error" || server == "none");
    }
};

// Supplies a main function with a QCoreApplication, whose event handling the sockets and timers
// need, without requiring a display.
QTEST_GUILESS_MAIN(HelpPagesTest)
#include "test_help_pages.moc"
