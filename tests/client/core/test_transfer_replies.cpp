// Opens and downloads against a scripted server: every lock reply, transfers the server or
// the local disk refuses, and names no honest server sends (steps up, slashes, control
// characters, overlong names, a folder that contains itself).
#include "core/files/downloads.h"
#include "core/files/edit_handoff.h"
#include "core/files/remote_file_opener.h"
#include "core/files/thumbnails.h"
#include "core/files/upload_drop.h"
#include "core/files/uploads.h"
#include "core/session/storage_session.h"
#include "core/util/log.h"
#include "core/util/process_services.h"
#include "core/util/tables.h"
#include "scripted_ftp_peer.h"
#include "scripted_prompts.h"
#include "session_internals.h"
#include "session_recorder.h"
#include "stepping_clock.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

namespace {

// Builds one Unix-style LIST line ending in CRLF. The name goes in unescaped, so a test can pass
// slashes, a bare CR or 300 characters and have the session parse them as sent. The size field is
// 7 for folders too, which matches the length of the "payload" body that SignIn scripts for RETR.
QByteArray ListLine(const QByteArray &name, bool folder = false) {
    return (folder ? "drwxr-xr-x" : "-rw-r--r--") + QByteArray(" 1 owner group 7 Jan 01 2020 ") + name +
           "\r\n";
}

// Everything below `root`, relative, sorted.
QStringList Tree(const QString &root) {
    // The error_code overloads keep a missing or unreadable folder from throwing: the iterator
    // becomes the end iterator and the list stays empty or stops there. Folders are listed as well
    // as files, so a folder holding one file gives two entries, such as "cache" and
    // "cache/pic.jpg.jpg".
    QStringList paths;
    std::error_code ec;
    const std::filesystem::path base = root.toStdString();
    for (auto it = std::filesystem::recursive_directory_iterator(base, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        paths << QString::fromStdString(std::filesystem::relative(it->path(), base, ec).string());
    paths.sort();
    return paths;
}

// Stands in for whatever watches an edited file. It takes over each launched program and notes the
// local and remote path pair, so a test can tell a monitored open from a plain read-only copy.
class RecordingHandoff : public EditHandoff {
public:
    bool StartMonitor(std::unique_ptr<LaunchedProgram> program, const QString &localPath,
                      const QString &remotePath) override {
        // Waits up to five seconds for the program before noting the pair. The launcher in
        // lockReplies starts /bin/true, which exits at once, so the wait is short.
        program->WaitForEnd(std::chrono::seconds(5));
        taken << localPath + " -> " + remotePath;
        return true;
    }
    // Reports no file as already watched, so an open is never taken for a second open of the same
    // file.
    bool WatchesFile(const QString &) const override { return false; }
    QStringList taken;
};

} // namespace

// Each test signs in to its own scripted server and has its own temporary folder, so no replies,
// prompts or files carry over from one data row to the next.
class TransferRepliesTest : public QObject {
    Q_OBJECT

    struct Signed {
        // Members are destroyed in reverse order, so the downloads and the recorder, both built on
        // the session, go before it, and the session goes before the peer it is connected to. Keep
        // the peer above the session when adding members.
        ScriptedFtpPeer peer;
        ScriptedPrompts prompts;
        std::unique_ptr<StorageSession> session;
        std::unique_ptr<SessionRecorder> recorder;
        std::unique_ptr<FileDownloads> downloads;
        QTemporaryDir sandbox; // holds the cache folder and the download target side by side
        QString Cache() const { return sandbox.path() + "/cache"; }
        // Returns the received command lines that start with `verb`, ignoring case, in the order
        // received. It is a prefix match, so "SITE rellock" finds the line with its argument, and
        // the caller can compare the whole line.
        QStringList Sent(const QString &verb) const {
            QStringList lines;
            for (const QString &line : peer.Received())
                if (line.startsWith(verb, Qt::CaseInsensitive))
                    lines << line;
            return lines;
        }
    };

    // Scripts the default replies, then logs in. Every LIST gets the same listing whatever the
    // current folder is, which is what makes a listed folder appear to contain itself. Tests call
    // On again after sign-in to replace a reply such as RETR or SIZE. Returns null when the login
    // fails, so callers must check the result before using it.
    static std::unique_ptr<Signed> SignIn(const QByteArray &listing) {
        auto s = std::make_unique<Signed>();
        s->peer.On("LIST",
                   [listing](const QByteArray &) { return ScriptedFtpPeer::Reply("226 Done\r\n", listing); });
        s->peer.On("RETR",
                   [](const QByteArray &) { return ScriptedFtpPeer::Reply("226 Done\r\n", "payload"); });
        // 7 is the length of "payload", so the announced size and the received bytes agree unless
        // a test scripts another SIZE.
        s->peer.On("SIZE", "213 7\r\n");
        s->session = std::make_unique<StorageSession>(s->peer.Port());
        s->recorder = std::make_unique<SessionRecorder>(*s->session);
        s->downloads = std::make_unique<FileDownloads>(*s->session);
        // The cache folder has to exist on disk before the tests look at it: the tree checks
        // expect "cache" to be there even when nothing was downloaded into it.
        QDir().mkpath(s->Cache());
        s->downloads->SetCacheFolder(s->Cache());
        if (!s->session->Login("u", "p"))
            return nullptr;
        return s;
    }

private slots:
    void initTestCase() {
        // Runs once before the tests and makes the source tree the program folder before the
        // tables are reloaded. QUORIX_SOURCE_DIR must be set; without it the folder would become
        // "/".
        SetProgramFolderOverride(qEnvironmentVariable("QUORIX_SOURCE_DIR") + "/");
        ReloadTables();
    }

    // Each row scripts the reply codes to the lock check, the lock request and SIZE, plus the
    // user's answer to a prompt. The remaining columns say which messages appear and how far the
    // open gets: lock requested, file downloaded, program monitored, lock given back.
    void lockReplies_data() {
        QTest::addColumn<QByteArray>("chklock");
        QTest::addColumn<QByteArray>("acqlock");
        QTest::addColumn<QByteArray>("size");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("acqlockSent");
        QTest::addColumn<bool>("downloaded");
        QTest::addColumn<bool>("monitored");
        QTest::addColumn<bool>("released");

        const int ok = int(MessageResult::Ok), cancel = int(MessageResult::Cancel);
        // The lock is taken and stays held: the handoff has the file, so no rellock is expected
        // when OpenRemoteFile returns.
        QTest::newRow("free: monitored") << QByteArray("200") << QByteArray("200") << QByteArray("7") << ok
                                         << QStringList{} << true << true << true << false;
        // A lock this session did not take is never released by it.
        QTest::newRow("locked, OK: a copy") << QByteArray("201") << QByteArray("200") << QByteArray("7") << ok
                                            << QStringList{"locked"} << false << true << false << false;
        QTest::newRow("locked, Cancel") << QByteArray("201") << QByteArray("200") << QByteArray("7") << cancel
                                        << QStringList{"locked"} << false << false << false << false;
        QTest::newRow("read only") << QByteArray("450") << QByteArray("200") << QByteArray("7") << ok
                                   << QStringList{"readonly"} << false << true << false << false;
        QTest::newRow("stream only") << QByteArray("451") << QByteArray("200") << QByteArray("7") << ok
                                     << QStringList{"dlg.streamonly.open"} << false << false << false
                                     << false;
        // The file was free at the check but the lock request answers 201, as if someone else took
        // it in between. The user gets the same "locked" prompt as when the check itself says 201,
        // and OK again leads to an unmonitored copy.
        QTest::newRow("lock refused, OK") << QByteArray("200") << QByteArray("201") << QByteArray("7") << ok
                                          << QStringList{"locked"} << true << true << false << false;
        // Only a 2xx reply holds the lock; an error gives a read-only copy.
        QTest::newRow("lock error 550") << QByteArray("200") << QByteArray("550") << QByteArray("7") << ok
                                        << QStringList{"readonly"} << true << true << false << false;
        QTest::newRow("lock error 500") << QByteArray("200") << QByteArray("500") << QByteArray("7") << ok
                                        << QStringList{"readonly"} << true << true << false << false;
        QTest::newRow("lock refused, Cancel")
            << QByteArray("200") << QByteArray("201") << QByteArray("7") << cancel << QStringList{"locked"}
            << true << false << false << false;
        // Here the lock is already held when the size turns out to be unusable. No RETR is sent,
        // the failure is reported, and this is the one row where the lock must be given back,
        // since no edit will follow.
        QTest::newRow("negative size")
            << QByteArray("200") << QByteArray("200") << QByteArray("-1") << ok
            << QStringList{"transferfailed.download.one"} << true << false << false << true;
    }

    void lockReplies() {
        QFETCH(QByteArray, chklock);
        QFETCH(QByteArray, acqlock);
        QFETCH(QByteArray, size);
        QFETCH(int, answer);
        QFETCH(QStringList, messages);
        QFETCH(bool, acqlockSent);
        QFETCH(bool, downloaded);
        QFETCH(bool, monitored);
        QFETCH(bool, released);

        auto s = SignIn(ListLine("doc.txt"));
        QVERIFY(s);
        // These replies replace or extend the ones from SignIn and must be in place, like the
        // prompt answer below, before OpenRemoteFile runs.
        s->peer.On("SITE chklock", chklock + " Lock state\r\n");
        s->peer.On("SITE acqlock", acqlock + " Lock\r\n");
        s->peer.On("SIZE", "213 " + size + "\r\n");
        s->prompts.Answer(MessageResult(answer));
        RecordingHandoff handoff;
        QStringList launched;
        QList<bool> writable; // a copy nobody saves back opens read-only
        // The launcher notes the file's write permission at the moment of launch, which is what
        // the opened program would see. It is called only if the download succeeded, so `launched`
        // and `writable` stay empty in the cancelled and failed rows.
        RemoteFileOpener opener(*s->session, *s->downloads, [&](const QString &path) {
            launched << path;
            writable << bool(QFileInfo(path).permissions() & QFile::WriteOwner);
            return LaunchedProgram::Start({"/bin/true"}, nullptr);
        });
        opener.SetEditHandoff(&handoff);
        opener.OpenRemoteFile("doc.txt", "doc.txt");

        QCOMPARE(s->prompts.Keys(), messages);
        QCOMPARE(s->Sent("SITE acqlock").size(), acqlockSent ? 1 : 0);
        QCOMPARE(s->Sent("RETR").size(), downloaded ? 1 : 0);
        QCOMPARE(launched.size(), downloaded ? 1 : 0);
        // Only a monitored file may be writable. For "locked, OK: a copy" the expected list is
        // {false}, for "free: monitored" it is {true}, and with no download it is empty.
        QCOMPARE(writable, downloaded ? QList<bool>{monitored} : QList<bool>{});
        QCOMPARE(handoff.taken.size(), monitored ? 1 : 0);
        if (monitored)
            QCOMPARE(handoff.taken.first(), opener.LastLocalPath() + " -> /home/x/doc.txt");
        // Compares the full command, so both a missing release and a second one fail, as does a
        // release for another name.
        QCOMPARE(s->Sent("SITE rellock"), released ? QStringList{"SITE rellock doc.txt"} : QStringList{});
        // Whatever the outcome, the session must end up idle with its alive timer running again.
        QVERIFY(!s->session->Busy());
        QVERIFY(SessionInternals::AliveTimer(*s->session).isActive());
    }

    // A folder the server marks as not writable takes no drops: nothing is stored.
    // Files that did not arrive are reported once per operation, naming the first and the
    // count, with the reason; a drop that lost files plays no "done" sound.
    void failedTransfersAreReportedOnce_data() {
        QTest::addColumn<QString>("operation");  // "download", "dialog" (upload) or "drop"
        QTest::addColumn<QStringList>("names");  // listed for a download, local for an upload
        QTest::addColumn<QByteArray>("refused"); // the name the server refuses, "*" every one
        QTest::addColumn<bool>("blockedTarget"); // the download folder cannot be made
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("shown"); // parts of the message
        // Both files fail, so the message uses the "many" key, counts 2 files and names the first,
        // a.txt, with the server's reason.
        QTest::newRow("download: every file refused")
            << "download" << QStringList{"a.txt", "b.txt"} << QByteArray("*") << false
            << "transferfailed.download.many" << QStringList{"2 files", "/a.txt\"", "550 Permission denied"};
        // a.txt arrives and only b.txt is refused, so the count is one and the "one" key is used,
        // naming b.txt rather than the first selected file.
        QTest::newRow("download: the second refused")
            << "download" << QStringList{"a.txt", "b.txt"} << QByteArray("b.txt") << false
            << "transferfailed.download.one" << QStringList{"/b.txt\"", "550 Permission denied"};
        QTest::newRow("download: folder cannot be made")
            << "download" << QStringList{"a.txt", "b.txt"} << QByteArray() << true
            << "transferfailed.download.many"
            << QStringList{"2 files", "/a.txt\"", "Cannot create the folder"};
        QTest::newRow("upload: refused")
            << "dialog" << QStringList{"c.txt"} << QByteArray("*") << false << "transferfailed.upload.one"
            << QStringList{"/c.txt\"", "553 Not allowed"};
        // Two different causes in one upload: gone.txt is never created on disk and refused.txt is
        // refused by the server. They still give a single message, with the first file's name and
        // reason.
        QTest::newRow("upload: a chosen file is gone")
            << "dialog" << QStringList{"gone.txt", "refused.txt"} << QByteArray("*") << false
            << "transferfailed.upload.many" << QStringList{"2 files", "/gone.txt\"", "No readable file"};
        QTest::newRow("drop: refused")
            << "drop" << QStringList{"c.txt"} << QByteArray("*") << false << "transferfailed.upload.one"
            << QStringList{"/c.txt\"", "553 Not allowed"};
    }
    void failedTransfersAreReportedOnce() {
        QFETCH(QString, operation);
        QFETCH(QStringList, names);
        QFETCH(QByteArray, refused);
        QFETCH(bool, blockedTarget);
        QFETCH(QString, key);
        QFETCH(QStringList, shown);
        QByteArray listing;
        for (const QString &name : names)
            listing += ListLine(name.toUtf8());
        auto s = SignIn(listing);
        QVERIFY(s);
        // Replaces the RETR reply from SignIn. Matching on the end of the argument works whether
        // the client sends a bare name or a full path.
        s->peer.On("RETR", [refused](const QByteArray &name) {
            return refused == "*" || name.endsWith(refused)
                       ? ScriptedFtpPeer::Reply("550 Permission denied\r\n")
                       : ScriptedFtpPeer::Reply("226 Done\r\n", "payload");
        });
        // Every STOR is refused in all rows; the `refused` column decides only what RETR answers.
        s->peer.On("STOR", "553 Not allowed\r\n");
        s->peer.On("SITE getsp", "200 2048 10240\r\n");

        int sounds = 0;
        if (operation == "download") {
            QString target = s->sandbox.path() + "/target";
            if (blockedTarget) {
                QFile blocker(target);
                QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
                // A folder below a regular file cannot be created, so this fails on the local disk
                // whatever rights the test runs with.
                target += "/sub";
            }
            QStringList selected = names;
            s->downloads->DownloadItems(selected, target);
        } else {
            s->peer.On("SIZE", "550 No such file\r\n"); // nothing to replace on the server
            QStringList local;
            for (const QString &name : names) {
                local << s->sandbox.path() + "/" + name;
                if (name != "gone.txt") {
                    // The file is closed and flushed when it goes out of scope at the end of each
                    // pass, so the content is on disk before the upload starts.
                    QFile file(local.last());
                    QVERIFY(file.open(QIODevice::WriteOnly));
                    file.write("x");
                }
            }
            FileUploads uploads(*s->session);
            DropUploads drops(*s->session, uploads);
            drops.SetAttentionSound([&] { ++sounds; });
            SteppingClock clock(QDateTime(QDate(2026, 12, 14), QTime(12, 0)), 11); // a long drop
            InstallClock(&clock);
            if (operation == "drop")
                drops.Drop(local, {});
            else
                uploads.UploadList(local);
            // The installed clock is a local object, so it must be uninstalled before this block
            // ends. Do not put a check that can return early between the two InstallClock calls,
            // or the pointer would outlive the clock.
            InstallClock(nullptr);
        }

        // Exactly one prompt for the whole operation: a message per file, or none, fails here.
        QCOMPARE(s->prompts.Keys(), QStringList{key});
        const QString text = s->prompts.messages.first().text;
        for (const QString &part : shown)
            QVERIFY2(text.contains(part), qPrintable(text));
        QCOMPARE(sounds, 0);
        QVERIFY(!s->session->Busy());
    }

    void readOnlyFolderRefusesDrops() {
        auto s = SignIn(ListLine("a.txt"));
        QVERIFY(s);
        s->peer.On("SITE GETPERMS", "201 Read only\r\n");
        // The reply to SITE GETPERMS takes effect only once the permissions are asked for again,
        // so it is scripted first and UpdatePermissions called after.
        s->session->UpdatePermissions();
        QVERIFY(!s->session->WriteAllowed());
        FileUploads uploads(*s->session);
        DropUploads drops(*s->session, uploads);
        QVERIFY(!drops.AcceptsDrops());
        QFile file(s->sandbox.path() + "/dropped.txt");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();
        // Drop is called although AcceptsDrops already said no, to prove that Drop refuses by
        // itself. The refusal is silent: no STOR and no prompt.
        drops.Drop({file.fileName()}, {});
        QVERIFY(s->Sent("STOR").isEmpty());
        QVERIFY(s->prompts.messages.isEmpty());
    }

    // Listing names that would leave the target folder, or that no file system takes, are
    // refused one by one; the honest names still arrive, and a folder that lists itself
    // ends.
    void hostileListingNamesStayInTheTarget() {
        // 300 characters is more than the 255 that common file systems allow for one name.
        const QByteArray longName(300, 'n');
        auto s = SignIn(ListLine("../evil.txt") + ListLine("sub/evil.txt") + ListLine("..", true) +
                        ListLine("cr\rname.txt") + ListLine(longName) + ListLine("loop", true) +
                        ListLine("ok.txt"));
        QVERIFY(s);
        LogCapture log;
        QStringList names;
        // Takes the names as the session parsed them, not the raw lines, since these are what a
        // user could select.
        for (const TFileFoundData &entry : s->session->Listing().Entries())
            names << entry.Name();
        const QString target = s->sandbox.path() + "/target";
        // The download still counts as successful when single names are refused. The target lies
        // one level below the sandbox, so a followed "../evil.txt" would land beside it, where the
        // tree check can see it.
        QVERIFY(s->downloads->DownloadItems(names, target));

        // The folder that contains itself (the server's PWD never changes) nests until the
        // depth bound; nothing lands outside the target, nothing hostile lands at all.
        const QStringList tree = Tree(s->sandbox.path());
        // Builds the deepest path allowed. With a bound of 3 it would be "target/loop/loop/loop":
        // that folder must exist, and a fourth "loop" must not.
        QString deepest = "target";
        for (int depth = 0; depth < FileDownloads::kMaxFolderDepth; ++depth)
            deepest += "/loop";
        QVERIFY(tree.contains(deepest));
        QVERIFY(!tree.contains(deepest + "/loop"));
        for (const QString &path : tree) {
            // The cache folder may appear only as itself, so a file written into it fails the
            // check too. A hostile name inside a deeper loop folder would still start with
            // "target", which is why the names are checked separately.
            QVERIFY2(path == "cache" || path.startsWith("target"), qPrintable(path));
            QVERIFY2(!path.contains("evil") && !path.contains("cr") && !path.contains(longName),
                     qPrintable(path));
        }
        QCOMPARE(QFile(target + "/ok.txt").size(), 7);
        QVERIFY(log.Contains("folders nested deeper than"));
        for (const QString refused : {"../evil.txt", "sub/evil.txt", "cr\\x0dname.txt"})
            QVERIFY2(!names.contains(refused) || log.Contains(refused), qPrintable(refused));
    }

    // The server names the thumbnail file; only a plain last part becomes a file of the cache
    // folder, and the list gets the picture of each name it asked for.
    void thumbnailNamesStayInTheCache_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("localName"); // empty: refused

        // The server's reply is a path on its side; the text after the last slash becomes the
        // local name, here "pic.jpg.jpg".
        QTest::newRow("server path") << QByteArray("200 /home/x/.thumbs/pic.jpg.jpg") << "pic.jpg.jpg";
        // Only "outside.jpg" is left once everything up to the last slash is dropped, so the steps
        // up have no effect and the file lands inside the cache folder.
        QTest::newRow("steps up") << QByteArray("200 ../../../outside.jpg") << "outside.jpg";
        QTest::newRow("ends in ..") << QByteArray("200 /home/x/..") << QString();
        QTest::newRow("ends in /") << QByteArray("200 /home/x/") << QString();
        QTest::newRow("nothing") << QByteArray("200 ") << QString();
        QTest::newRow("refused") << QByteArray("550 Not a picture") << QString();
    }

    void thumbnailNamesStayInTheCache() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, localName);
        auto s = SignIn(ListLine("pic.jpg"));
        QVERIFY(s);
        s->peer.On("SITE CREATETHUMB", reply + "\r\n");
        ThumbnailFetcher fetcher(*s->session, *s->downloads, s->session->Model());
        fetcher.FetchThumbnails({"pic.jpg"});

        // Compares the whole sandbox, so a file written anywhere else in it fails as surely as a
        // missing thumbnail. The "cache" folder itself is listed in both cases.
        const QStringList expected =
            localName.isEmpty() ? QStringList{"cache"} : QStringList{"cache", "cache/" + localName};
        QCOMPARE(Tree(s->sandbox.path()), expected);
        const QModelIndex row = s->session->Model().index(0, 0);
        // After a refusal the row must have no picture path, so the list never points at a file
        // that was not stored.
        QCOMPARE(row.data(EntryListModel::ThumbnailPathRole).toString(),
                 localName.isEmpty() ? QString() : s->Cache() + "/" + localName);
        // The last status text is empty after a refused thumbnail as well as a fetched one, so no
        // progress text is left standing.
        QCOMPARE(s->recorder->statusTexts.last(), QString());
    }
};

// Runs under QCoreApplication, so the tests need no display; code that needs a GUI application
// cannot be tested here.
QTEST_GUILESS_MAIN(TransferRepliesTest)
#include "test_transfer_replies.moc"
