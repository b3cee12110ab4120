// A server that lies, reached the way the program reaches its storage: the client's code
// signs in through the real relay program, and the server behind the link is a scripted
// one. Names no file system should take, numbers out of range, answers that never end,
// replies a byte a second and transfers that stall: each case ends within the time-out,
// says what went wrong where the user waits, writes nothing outside the cache folder and
// the download target, and leaves the relay serving.
#include "core/files/downloads.h"
#include "core/files/thumbnails.h"
#include "core/player/playlist.h"
#include "core/player/playlist_builder.h"
#include "core/search/search_job.h"
#include "core/session/storage_session.h"
#include "core/util/process_services.h"
#include "core/util/tables.h"
#include "link_gateway.h"
#include "running_relay.h"
#include "scripted_ftp_peer.h"
#include "scripted_prompts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

namespace {

// A signed-in session's idle limit for a request: a stalled server is given up on after it.
constexpr int kIdleLimitSeconds = 60;
// The marker in every hostile name, to find anything that landed where it should not.
constexpr char kMarker[] = "qxevil";

QByteArray ListLine(const QByteArray &name, bool folder = false) {
    return (folder ? "drwxr-xr-x" : "-rw-r--r--") + QByteArray(" 1 owner group 7 Jan 01 2020 ") + name +
           "\r\n";
}

// Paths below `root` (relative) outside the folders the program may write to.
QStringList StrayPaths(const QString &root, const QStringList &allowed) {
    QStringList stray;
    std::error_code ec;
    const std::filesystem::path base = root.toStdString();
    for (auto it = std::filesystem::recursive_directory_iterator(base, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const QString path = QString::fromStdString(std::filesystem::relative(it->path(), base, ec).string());
        const bool inside = std::any_of(allowed.begin(), allowed.end(), [&](const QString &folder) {
            return path == folder || path.startsWith(folder + "/");
        });
        if (!inside)
            stray << path;
    }
    return stray;
}

QStringList MarkedEntries(const QString &folder) {
    return QDir(folder).entryList({QStringLiteral("*%1*").arg(QLatin1String(kMarker))},
                                  QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

class HostileServerTest : public QObject {
    Q_OBJECT

    // One case's server and session; the relay and the gateway in front of the server stay
    // for the whole test, so every case also meets the relay the earlier cases left.
    struct Case {
        ScriptedFtpPeer peer;
        ScriptedPrompts prompts;
        QTemporaryDir sandbox; // cache/ and target/ inside, nothing else
        std::unique_ptr<StorageSession> session;
        std::unique_ptr<FileDownloads> downloads;
        QString Cache() const { return sandbox.path() + "/cache"; }
        QString Target() const { return sandbox.path() + "/target"; }
    };

    std::unique_ptr<Case> SignIn(const QByteArray &listing) {
        auto c = std::make_unique<Case>();
        gateway_->SetControlPort(c->peer.Port());
        c->peer.On("STAYUP", QByteArray()); // the relay's keep-alive has no reply
        c->peer.On("LIST",
                   [listing](const QByteArray &) { return ScriptedFtpPeer::Reply("226 Done\r\n", listing); });
        c->peer.On("SIZE", "213 7\r\n");
        c->peer.On("RETR",
                   [](const QByteArray &) { return ScriptedFtpPeer::Reply("226 Done\r\n", "payload"); });
        c->peer.On("DELE", "250 Deleted\r\n");
        c->session = std::make_unique<StorageSession>(relay_->port());
        c->downloads = std::make_unique<FileDownloads>(*c->session);
        QDir().mkpath(c->Cache());
        c->downloads->SetCacheFolder(c->Cache());
        if (!c->session->Login("u", "p"))
            return nullptr;
        return c;
    }

    // Runs one of the program's operations against the case's server and sums up what it
    // gave, in words the table compares.
    static QString Run(const QString &operation, Case &c) {
        if (operation == "list") {
            c.session->RefreshListing();
            QStringList names;
            for (const TFileFoundData &entry : c.session->Listing().Entries())
                names << entry.Name();
            c.downloads->DownloadItems(names, c.Target());
            const QFileInfo ok(c.Target() + "/ok.txt");
            return QStringLiteral("ok.txt %1").arg(ok.exists() ? QString::number(ok.size()) : "missing");
        }
        if (operation == "download") {
            QStringList names{"a.txt"};
            c.downloads->DownloadItems(names, c.Target());
            const QFileInfo file(c.Target() + "/a.txt");
            return file.exists() ? QStringLiteral("a.txt %1").arg(file.size())
                                 : QStringLiteral("a.txt missing");
        }
        if (operation == "thumbnail") {
            ThumbnailFetcher fetcher(*c.session, *c.downloads, c.session->Model());
            fetcher.FetchThumbnails({"pic.jpg"});
            return QStringLiteral("%1 in cache").arg(QDir(c.Cache()).entryList(QDir::Files).size());
        }
        if (operation == "tags") {
            TZpPlaylist playlist;
            TZpPlaylistItem item;
            item.path = "a.mp3";
            item.title = "a";
            playlist.AddItem(item);
            playlist.FetchTags(*c.session);
            const TZpPlaylistItem tagged = playlist.GetItem(0);
            return QStringLiteral("title %1, artist %2, %3 s")
                .arg(tagged.title.size())
                .arg(tagged.artist.size())
                .arg(tagged.duration);
        }
        if (operation == "playlist") {
            PlaylistBuilder builder(*c.session, *c.downloads);
            return QStringLiteral("%1 tracks").arg(builder.FolderTrackNames("Mix").size());
        }
        if (operation == "search") {
            SearchJob job(*c.session, *c.downloads);
            const SearchOutcome outcome = job.RunSearch("a");
            return QStringLiteral("%1 rows").arg(outcome.listed.rows.size());
        }
        return "unknown operation";
    }

private slots:
    void initTestCase() {
        SetProgramFolderOverride(qEnvironmentVariable("QUORIX_SOURCE_DIR") + "/");
        ReloadTables();
        gateway_ = std::make_unique<LinkGateway>();
        relay_ = std::make_unique<testsupport::RunningRelay>(gateway_->Address());
        QVERIFY2(relay_->ok(), relay_->error.c_str());
        tmpBefore_ = MarkedEntries(QDir::tempPath());
        homeBefore_ = MarkedEntries(QDir::homePath());
    }

    void hostileAnswers_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("listing"); // the home folder's listing
        QTest::addColumn<QByteArray>("verb");    // the command the server lies to
        QTest::addColumn<QByteArray>("control");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("stall");         // the data connection stays open, silent
        QTest::addColumn<int>("byteIntervalMs"); // the control reply a byte at a time
        QTest::addColumn<QByteArray>("size");    // what SIZE says of a list or results file
        QTest::addColumn<QString>("result");
        QTest::addColumn<QStringList>("shown"); // message keys the user sees

        const QByteArray mark(kMarker);
        const QByteArray okLine = ListLine("ok.txt");
        const QByteArray longName = mark + QByteArray(10'000, 'n');
        const QByteArray none;
        const QStringList quiet;
        const QStringList failedOne{"transferfailed.download.one"};

        // Listings: whatever the names, nothing lands outside the target, and the honest file
        // arrives.
        const auto listingRow = [&](const char *name, const QByteArray &hostile) {
            QTest::newRow(name) << "list" << okLine << QByteArray("LIST") << QByteArray("226 Done\r\n")
                                << hostile + okLine << false << 0 << none << "ok.txt 7" << quiet;
        };
        listingRow("names: steps up", ListLine("..") + ListLine("../" + mark) + ListLine("../" + mark, true));
        listingRow("names: slashes", ListLine("/" + mark) + ListLine("/") + ListLine("a/" + mark));
        listingRow("names: backslashes", ListLine("..\\" + mark) + ListLine("\\"));
        listingRow("names: NUL", ListLine(mark + QByteArray(1, '\0') + "x"));
        listingRow("names: CR and LF", ListLine(mark + "\r" + "x") + ListLine(mark + "\rok.txt"));
        // No file system takes a name this long: the user is told, the rest arrives.
        QTest::newRow("names: 10,000 characters")
            << "list" << okLine << QByteArray("LIST") << QByteArray("226 Done\r\n")
            << ListLine(longName) + ListLine(longName, true) + okLine << false << 0 << none << "ok.txt 7"
            << QStringList{"transferfailed.download.many"};
        QTest::newRow("names: the last line without its end")
            << "list" << okLine << QByteArray("LIST") << QByteArray("226 Done\r\n")
            << okLine + "-rw-r--r-- 1 o g 7 Jan 01 2020 " + mark + "/last" << false << 0 << none << "ok.txt 7"
            << quiet;
        listingRow("sizes: negative and huge", "-rw-r--r-- 1 o g -7 Jan 01 2020 " + mark + "1\r\n" +
                                                   "-rw-r--r-- 1 o g 99999999999999999999999 Jan 01 2020 " +
                                                   mark + "2\r\n");

        // The 227 reply is read by the relay: a malformed one is refused there (425), and the
        // listing the client waits for fails instead of hanging.
        const auto passiveRow = [&](const char *name, const QByteArray &reply) {
            QTest::newRow(name) << "download" << ListLine("a.txt") << QByteArray("PASV") << reply << none
                                << false << 0 << none << "a.txt missing" << failedOne;
        };
        passiveRow("227: port bytes out of range", "227 Entering Passive Mode (127,0,0,1,999,999)\r\n");
        passiveRow("227: negative", "227 Entering Passive Mode (-1,-1,-1,-1,-1,-1)\r\n");
        passiveRow("227: 10,000 digits",
                   "227 Entering Passive Mode (127,0,0,1," + QByteArray(10'000, '9') + ",1)\r\n");
        passiveRow("227: no address", "227 Entering Passive Mode\r\n");

        // SIZE: the download is refused rather than trusted.
        const auto sizeRow = [&](const char *name, const QByteArray &reply) {
            QTest::newRow(name) << "download" << ListLine("a.txt") << QByteArray("SIZE") << reply << none
                                << false << 0 << none << "a.txt missing" << failedOne;
        };
        sizeRow("SIZE: negative", "213 -7\r\n");
        sizeRow("SIZE: beyond 64 bits", "213 99999999999999999999999\r\n");
        sizeRow("SIZE: not a number", "213 seven\r\n");
        sizeRow("SIZE: 10,000 digits", "213 " + QByteArray(10'000, '7') + "\r\n");

        // Transfers that never end or stall: given up on after the idle limit, and the
        // partial file never replaces anything.
        QTest::newRow("RETR: stalls mid-transfer")
            << "download" << ListLine("a.txt") << QByteArray("RETR") << QByteArray() << QByteArray("pay")
            << true << 0 << none << "a.txt missing" << failedOne;
        QTest::newRow("RETR: more than SIZE said")
            << "download" << ListLine("a.txt") << QByteArray("RETR") << QByteArray("226 Done\r\n")
            << QByteArray(70'000, 'x') << false << 0 << none << "a.txt missing" << failedOne;

        // Replies a byte a second are slow, not wrong: they are waited for.
        QTest::newRow("SIZE: a byte a second")
            << "download" << ListLine("a.txt") << QByteArray("SIZE") << QByteArray("213 7\r\n") << none
            << false << 1000 << none << "a.txt 7" << quiet;

        // Thumbnails: whatever the server names, nothing lands outside the cache folder.
        QTest::newRow("CREATETHUMB: 10,000 characters")
            << "thumbnail" << ListLine("pic.jpg") << QByteArray("SITE CREATETHUMB")
            << "200 " + longName + "\r\n"
            << none << false << 0 << none << "0 in cache" << quiet;
        QTest::newRow("CREATETHUMB: steps up")
            << "thumbnail" << ListLine("pic.jpg") << QByteArray("SITE CREATETHUMB")
            << "200 ../../../" + mark + ".jpg\r\n"
            << none << false << 0 << none << "1 in cache" << quiet;

        // Tags: absurd values are bounded or dropped.
        QTest::newRow("GETID3: 10,000 characters")
            << "tags" << okLine << QByteArray("SITE GETID3")
            << "200 title=" + QByteArray(10'000, 't') + "\\&artist=" + QByteArray(10'000, 'a') +
                   "\\&duration=5\r\n"
            << none << false << 0 << none << "title 10000, artist 10000, 5 s" << quiet;
        QTest::newRow("GETID3: negative duration")
            << "tags" << okLine << QByteArray("SITE GETID3") << QByteArray("200 title=\\&duration=-5\r\n")
            << none << false << 0 << none << "title 0, artist 0, 0 s" << quiet;
        QTest::newRow("GETID3: garbage")
            << "tags" << okLine << QByteArray("SITE GETID3") << QByteArray("200 ||||===|\x01\x02\r\n") << none
            << false << 0 << none << "title 0, artist 0, 0 s" << quiet;

        // Generated lists: a list file that goes on past its size is given up on; an absurd
        // one gives only the folder's tracks.
        const QByteArray endless = QByteArray("/home/x/Mix/a.mp3\r\n").repeated(200'000);
        QTest::newRow("MP3LIST: list file never ends")
            << "playlist" << okLine << QByteArray("RETR") << QByteArray("226 Done\r\n") << endless << false
            << 0 << QByteArray("213 19\r\n") << "0 tracks" << quiet;
        QTest::newRow("MP3LIST: 10,000-character lines")
            << "playlist" << okLine << QByteArray("RETR") << QByteArray("226 Done\r\n")
            << "/home/x/Mix/" + longName + ".mp3\r\n/home/x/Mix/b.mp3\r\n"
            << false << 0 << none << "1 tracks" << quiet;

        // Search results: counts the file does not hold, and a file that never ends.
        QTest::newRow("SEARCH: count beyond the entries")
            << "search" << okLine << QByteArray("RETR") << QByteArray("226 Done\r\n")
            << QByteArray("[general]\ncount=2147483647\n[0]\nfilename=a\n") << false << 0 << none << "1 rows"
            << quiet;
        QTest::newRow("SEARCH: negative count")
            << "search" << okLine << QByteArray("RETR") << QByteArray("226 Done\r\n")
            << QByteArray("[general]\ncount=-3\n[0]\nfilename=a\n") << false << 0 << none << "0 rows"
            << quiet;
        QTest::newRow("SEARCH: results file never ends")
            << "search" << okLine << QByteArray("RETR") << QByteArray("226 Done\r\n")
            << "[general]\ncount=1\n" + QByteArray("[0]\nfilename=a\n").repeated(400'000) << false << 0
            << QByteArray("213 18\r\n") << "0 rows" << quiet;
    }

    void hostileAnswers() {
        QFETCH(QString, operation);
        QFETCH(QByteArray, listing);
        QFETCH(QByteArray, verb);
        QFETCH(QByteArray, control);
        QFETCH(QByteArray, data);
        QFETCH(bool, stall);
        QFETCH(int, byteIntervalMs);
        QFETCH(QByteArray, size);
        QFETCH(QString, result);
        QFETCH(QStringList, shown);

        auto c = SignIn(listing);
        QVERIFY(c);
        c->peer.On("SITE MP3LIST", "200 .mp3list_1.txt\r\n");
        c->peer.On("SITE SEARCH", "200 .search_results.ini\r\n");
        c->peer.On("SITE CREATETHUMB", "200 /home/x/.thumbs/pic.jpg.jpg\r\n");
        // Lists and results files: SIZE names what RETR will send, as an honest server does,
        // unless the row says otherwise.
        if (verb == "RETR" && operation != "download")
            c->peer.On("SIZE", size.isEmpty() ? "213 " + QByteArray::number(data.size()) + "\r\n" : size);
        c->peer.On(verb, [=](const QByteArray &) {
            return ScriptedFtpPeer::Reply(control, data, stall, 0, byteIntervalMs);
        });

        QElapsedTimer clock;
        clock.start();
        QCOMPARE(Run(operation, *c), result);
        const qint64 slowest = byteIntervalMs * control.size() + kIdleLimitSeconds * 1000 + 15'000;
        QVERIFY2(clock.elapsed() < slowest, qPrintable(QString::number(clock.elapsed())));

        QCOMPARE(c->prompts.Keys(), shown);
        QVERIFY(!c->session->Busy());
        const QStringList stray = StrayPaths(c->sandbox.path(), {"cache", "target"});
        QVERIFY2(stray.isEmpty(), qPrintable(stray.join(", ")));
        QCOMPARE(MarkedEntries(QDir::tempPath()), tmpBefore_);
        QCOMPARE(MarkedEntries(QDir::homePath()), homeBefore_);
        QVERIFY(relay_->process().running());
    }

    // The relay opens a link for every connection it accepts, even one that closed without a
    // word (the probe that finds the relay started), and such a link may reach the server
    // after the session's own: the signed-in session is still answered on its link.
    void lateLinkOfAnEmptyConnection() {
        auto c = SignIn(ListLine("ok.txt"));
        QVERIFY(c);
        const int connections = c->peer.Connections();
        { testsupport::TcpClient emptyConnection(relay_->port()); }
        QTRY_VERIFY_WITH_TIMEOUT(c->peer.Connections() > connections, 30'000);
        QCOMPARE(Run("list", *c), QStringLiteral("ok.txt 7"));
        // Answered on the session's link, not after a time-out and a second sign-in.
        QCOMPARE(c->peer.Received().count("USER u"), 1);
        QVERIFY(c->prompts.messages.isEmpty());
    }

    // After every lie above, the relay still serves an honest server's session.
    void relayServesAfterwards() {
        auto c = SignIn(ListLine("ok.txt"));
        QVERIFY(c);
        QCOMPARE(Run("list", *c), QStringLiteral("ok.txt 7"));
        QVERIFY(c->prompts.messages.isEmpty());
    }

private:
    std::unique_ptr<LinkGateway> gateway_;
    std::unique_ptr<testsupport::RunningRelay> relay_;
    QStringList tmpBefore_;
    QStringList homeBefore_;
};

QTEST_GUILESS_MAIN(HostileServerTest)
#include "test_hostile_server.moc"
