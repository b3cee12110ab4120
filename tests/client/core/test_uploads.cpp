// Uploads and drops through the real relay and reference server.
#include "core/files/upload_drop.h"
#include "core/files/uploads.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/util/message_box.h"
#include "core/util/process_services.h"
#include "core/util/tables.h"
#include "session_internals.h"
#include "stepping_clock.h"
#include "transfer_fixture.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace fs = std::filesystem;

class UploadsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StorageFixture> fixture_;

    QString ServerPath(const QString &account, const QString &relative) const {
        return fixture_->Root() + "/" + account + "/" + relative;
    }

    struct Uploader : TransferSession {
        Uploader(StorageFixture &fixture, const QString &user = "frank",
                 const QString &password = "frank-pass")
            : TransferSession(fixture, user, password), uploads(session), drops(session, uploads) {
            uploads.SetCacheFolder(cache.path());
            drops.SetAttentionSound([this] { ++sounds; });
        }
        QString Local(const QString &name, const QByteArray &bytes) {
            WriteAll(local.path() + "/" + name, bytes);
            return local.path() + "/" + name;
        }
        // Esc as soon as the first bytes of a transfer went out; disconnect when done.
        QMetaObject::Connection EscapeAtFirstProgress() {
            return QObject::connect(&session, &StorageSession::transferProgress, &session,
                                    [this](qint64 count, qint64) {
                                        if (count > 0 && !session.Cancelled())
                                            session.CancelOperation();
                                    });
        }
        QStringList Stored(const QSignalSpy &spy) const {
            QStringList lines;
            for (const QList<QVariant> &call : spy)
                if (call.at(0).toString().startsWith("STOR "))
                    lines << call.at(0).toString();
            return lines;
        }
        FileUploads uploads;
        DropUploads drops;
        int sounds = 0;
    };

private slots:
    void initTestCase() {
        fixture_ = StartStorageFixture();
        QVERIFY2(fixture_->Started(), qPrintable(fixture_->Error()));
    }

    void safeRemoteNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        QTest::newRow("plain") << "notes.txt"
                               << "notes.txt";
        QTest::newRow("blank before dots") << "a ..b.txt"
                                           << "a_..b.txt";
        QTest::newRow("blank after dots") << "a.. b.txt"
                                          << "a.._b.txt";
        QTest::newRow("both") << "x .. y"
                              << "x_.._y";
        QTest::newRow("dots alone") << ".."
                                    << "..";
    }

    void safeRemoteNames() {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QCOMPARE(SafeRemoteName(name), safe);
    }

    // Three files dropped on a folder entry land in that folder; the window stays in (and
    // lists again) the folder it showed. Names with blanks and dots arrive in their safe form.
    void dropOnAFolderEntry() {
        QDir().mkpath(ServerPath("frank", "DropHere/Target"));
        Uploader u(*fixture_);
        QVERIFY(u.signedIn);
        QVERIFY(u.Enter("DropHere"));
        const QStringList paths{u.Local("one.txt", "1"), u.Local("two ..txt", "22"),
                                u.Local("three.. txt", "333")};
        QSignalSpy listings(&u.session, &StorageSession::listingFinished);
        u.drops.Drop(paths, "Target");

        QCOMPARE(ReadAll(ServerPath("frank", "DropHere/Target/one.txt")), QByteArray("1"));
        QCOMPARE(ReadAll(ServerPath("frank", "DropHere/Target/two_..txt")), QByteArray("22"));
        QCOMPARE(ReadAll(ServerPath("frank", "DropHere/Target/three.._txt")), QByteArray("333"));
        QCOMPARE(u.session.CurrentFolder(), QString("/home/frank/DropHere"));
        QVERIFY(u.session.Listing().FindEntry("Target"));
        QCOMPARE(listings.count(), 1);
        QVERIFY(!u.session.Busy());
        QVERIFY(!u.window.busyCursor);
        QVERIFY(u.prompts.messages.isEmpty());
        QCOMPARE(u.sounds, 0);
    }

    // Yes to all answers the rest of one drop; the next drop asks again. An empty remote
    // file is replaced without a question.
    void replaceQuestions() {
        QDir().mkpath(ServerPath("frank", "Replace"));
        for (const char *name : {"a.txt", "b.txt", "c.txt"})
            WriteAll(ServerPath("frank", QString("Replace/") + name), "old");
        WriteAll(ServerPath("frank", "Replace/empty.txt"), "");
        Uploader u(*fixture_);
        QVERIFY(u.signedIn);
        QVERIFY(u.Enter("Replace"));
        const QStringList paths{u.Local("a.txt", "new a"), u.Local("b.txt", "new b"),
                                u.Local("c.txt", "new c"), u.Local("empty.txt", "filled")};

        u.prompts.Answer(MessageResult::YesToAll);
        u.drops.Drop(paths, {});
        QCOMPARE(u.prompts.Keys(), QStringList{"confirmreplace"});
        QCOMPARE(u.prompts.messages.first().text, FormatMessage(GetMessageText("confirmreplace"), "a.txt"));
        for (const char *name : {"a.txt", "b.txt", "c.txt"})
            QCOMPARE(ReadAll(ServerPath("frank", QString("Replace/") + name)),
                     "new " + QByteArray(name).left(1));
        QCOMPARE(ReadAll(ServerPath("frank", "Replace/empty.txt")), QByteArray("filled"));

        // The next drop asks again; No keeps the server's file.
        u.prompts.messages.clear();
        u.prompts.Answer(MessageResult::No);
        u.drops.Drop({u.Local("a.txt", "newer a")}, {});
        QCOMPARE(u.prompts.Keys(), QStringList{"confirmreplace"});
        QCOMPARE(ReadAll(ServerPath("frank", "Replace/a.txt")), QByteArray("new a"));
    }

    // Nothing is uploaded while another transfer runs, or when the file is still being
    // written by another program (the user is told), or when it would not fit the quota.
    void refusedUploads() {
        QDir().mkpath(ServerPath("frank", "Refused"));
        Uploader u(*fixture_);
        QVERIFY(u.signedIn);
        QVERIFY(u.Enter("Refused"));
        QSignalSpy commands(&SessionInternals::Ftp(u.session), &TFtpClient::command);

        u.session.SetBusy(true);
        u.drops.Drop({u.Local("busy.txt", "b")}, {});
        u.session.SetBusy(false);
        QVERIFY(u.Stored(commands).isEmpty());

        const QString written = u.Local("written.txt", "still being written");
        QProcess writer;
        writer.start("/bin/sh", {"-c", "exec 3>>\"$0\"; sleep 20", written});
        QVERIFY(writer.waitForStarted());
        // Until the shell has opened it, the file is not held.
        QTRY_COMPARE(QFile::symLinkTarget(QString("/proc/%1/fd/3").arg(writer.processId())),
                     QFileInfo(written).canonicalFilePath());
        u.drops.Drop({written}, {});
        writer.kill();
        writer.waitForFinished();
        QCOMPARE(u.prompts.Keys(), QStringList{"openfile"});
        QCOMPARE(u.prompts.messages.first().text, FormatMessage(GetMessageText("openfile"), "written.txt"));
        QVERIFY(u.Stored(commands).isEmpty());
        QVERIFY(!QFileInfo::exists(ServerPath("frank", "Refused/written.txt")));

        // alice has 2048 KB free of her quota.
        Uploader alice(*fixture_, "alice", "alice-pass");
        QVERIFY(alice.signedIn);
        alice.drops.Drop({alice.Local("big.bin", QByteArray(3 * 1024 * 1024, 'b')),
                          alice.Local("small.bin", QByteArray(1024, 's'))},
                         {});
        QCOMPARE(alice.prompts.Keys(), QStringList{"filetoolarge"});
        QVERIFY(!QFileInfo::exists(ServerPath("alice", "big.bin")));
        QCOMPARE(QFileInfo(ServerPath("alice", "small.bin")).size(), 1024);
    }

    // Esc during a transfer leaves the server's file as it was (none, or the old one) and
    // skips the rest of the drop. Nothing is asked: a delete would take the old file.
    void escapeDuringAnUpload_data() {
        QTest::addColumn<QByteArray>("before"); // empty: no file of that name on the server
        QTest::newRow("new file") << QByteArray();
        QTest::newRow("replacing a file") << QByteArray("the old version\n");
    }

    void escapeDuringAnUpload() {
        QFETCH(QByteArray, before);
        const QString folder = QString("Esc%1").arg(before.size());
        QDir().mkpath(ServerPath("frank", folder));
        if (!before.isEmpty())
            WriteAll(ServerPath("frank", folder + "/1-big.bin"), before);
        Uploader u(*fixture_);
        QVERIFY(u.signedIn);
        QVERIFY(u.Enter(folder));
        const QStringList paths{u.Local("1-big.bin", QByteArray(64 * 1024 * 1024, 'x')),
                                u.Local("2-next.txt", "n")};
        const auto escape = u.EscapeAtFirstProgress();
        u.prompts.Answer(MessageResult::Yes); // replace the old version
        u.drops.Drop(paths, {});
        disconnect(escape);

        QCOMPARE(u.prompts.Keys(), before.isEmpty() ? QStringList() : QStringList{"confirmreplace"});
        QCOMPARE(QFileInfo::exists(ServerPath("frank", folder + "/1-big.bin")), !before.isEmpty());
        QCOMPARE(ReadAll(ServerPath("frank", folder + "/1-big.bin")), before);
        QVERIFY(!QFileInfo::exists(ServerPath("frank", folder + "/2-next.txt")));
        // Nothing else of the cut upload is there either: the server may keep what arrived
        // as a hidden part for a resume, under its own temporary name, and nothing more.
        const auto visibleTree = [&] {
            QStringList tree = TreeOf(ServerPath("frank", folder));
            tree.removeIf([](const QString &name) {
                return name.startsWith(".upload-") && name.endsWith(".part") && !name.contains('/');
            });
            return tree;
        };
        QTRY_COMPARE(visibleTree(), before.isEmpty() ? QStringList() : QStringList{"1-big.bin"});
        QVERIFY(!u.session.Cancelled());
        QVERIFY(!u.session.Busy());
    }

    // An upload cut short by Esc is no success, and the server's file stays as it was.
    void escapedUploadIsNoSuccess_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::newRow("new file") << QByteArray();
        QTest::newRow("replacing a file") << QByteArray("the old version\n");
    }
    void escapedUploadIsNoSuccess() {
        QFETCH(QByteArray, before);
        const QString folder = QString("EscOne%1").arg(before.size());
        QDir().mkpath(ServerPath("frank", folder));
        if (!before.isEmpty())
            WriteAll(ServerPath("frank", folder + "/big.bin"), before);
        Uploader u(*fixture_);
        QVERIFY(u.signedIn);
        QVERIFY(u.Enter(folder));
        const QString big = u.Local("big.bin", QByteArray(64 * 1024 * 1024, 'x'));
        const auto escape = u.EscapeAtFirstProgress();
        u.prompts.Answer(MessageResult::Yes);
        const bool uploaded = u.uploads.UploadFile(big, u.session.CurrentFolder() + "/big.bin", false, false);
        disconnect(escape);
        QVERIFY(!uploaded);
        QCOMPARE(ReadAll(ServerPath("frank", folder + "/big.bin")), before);
        QCOMPARE(u.prompts.Keys(), before.isEmpty() ? QStringList() : QStringList{"confirmreplace"});
    }

    // Esc cuts the upload so that the server can tell it from a whole file: ABOR goes out on
    // the control connection, which stays, and the data connection ends with a reset. The
    // server never reports the cut upload complete, and every reply reads as one (a garbled
    // line is the relay's link out of step).
    void escapedUploadIsCutOffOnTheServer() {
        const QString folder = QStringLiteral("EscCut");
        QDir().mkpath(ServerPath("frank", folder));
        Uploader u(*fixture_);
        QVERIFY(u.signedIn);
        QVERIFY(u.Enter(folder));
        const QString big = u.Local("big.bin", QByteArray(64 * 1024 * 1024, 'x'));
        QSignalSpy commands(&SessionInternals::Ftp(u.session), &TFtpClient::command);
        QSignalSpy replies(&SessionInternals::Ftp(u.session), &TFtpClient::display);
        const auto escape = u.EscapeAtFirstProgress();
        u.prompts.Answer(MessageResult::No);
        QVERIFY(!u.uploads.UploadFile(big, u.session.CurrentFolder() + "/big.bin", false, false));
        disconnect(escape);

        QStringList sent;
        for (const QList<QVariant> &call : commands)
            sent << call.at(0).toString();
        const int stor = sent.indexOf(QRegularExpression("^STOR .*big.bin$"));
        QVERIFY(stor >= 0);
        QCOMPARE(sent.mid(stor + 1, 1), QStringList{"ABOR"});
        QVERIFY(!sent.contains("USER frank")); // no new sign-in: the control connection stayed
        static const QRegularExpression replyLine("^\\d{3}([ -]|$)");
        for (const QList<QVariant> &call : replies) {
            const QString line = call.at(0).toString();
            QVERIFY2(!line.startsWith("226 Transfer complete"), qPrintable(line));
            QVERIFY2(replyLine.match(line).hasMatch(), qPrintable(line));
        }
        QVERIFY(SessionInternals::Ftp(u.session).Connected());
        QVERIFY(u.session.CurrentFolder().endsWith(folder));
    }

    // A dropped folder arrives as a tree, byte for byte, and the window stays where it was.
    void droppedFolderArrivesAsATree() {
        QDir().mkpath(ServerPath("frank", "Trees"));
        Uploader u(*fixture_);
        QVERIFY(u.signedIn);
        QVERIFY(u.Enter("Trees"));
        const QByteArray big = QByteArray(2'000'000, 'z') + "end";
        u.Local("Album/cover.jpg", big);
        u.Local("Album/Disc 1/track.txt", "track");
        QDir().mkpath(u.local.path() + "/Album/Empty");
        u.drops.Drop({u.local.path() + "/Album"}, {});

        QCOMPARE(TreeOf(ServerPath("frank", "Trees")),
                 (QStringList{"Album/", "Album/Disc 1/", "Album/Disc 1/track.txt", "Album/Empty/",
                              "Album/cover.jpg"}));
        QCOMPARE(ReadAll(ServerPath("frank", "Trees/Album/cover.jpg")), big);
        QCOMPARE(u.session.CurrentFolder(), QString("/home/frank/Trees"));
    }

    // Links to folders inside a dropped tree are not followed: a link to its own folder would
    // nest copies without end, one out of the tree would upload private files. A link to a
    // file uploads the file.
    void linksToFoldersInADroppedTreeStayBehind() {
        QDir().mkpath(ServerPath("frank", "Links"));
        Uploader u(*fixture_);
        QVERIFY(u.signedIn);
        QVERIFY(u.Enter("Links"));
        u.Local("Tree/real.txt", "real");
        const QString outside = u.Local("Private/secret.txt", "secret");
        const QString tree = u.local.path() + "/Tree";
        QVERIFY(QFile::link(tree, tree + "/self"));
        QVERIFY(QFile::link(u.local.path() + "/Private", tree + "/out"));
        QVERIFY(QFile::link(outside, tree + "/linked.txt"));
        LogCapture log;
        u.drops.Drop({tree}, {});

        QCOMPARE(TreeOf(ServerPath("frank", "Links")),
                 (QStringList{"Tree/", "Tree/linked.txt", "Tree/real.txt"}));
        QCOMPARE(ReadAll(ServerPath("frank", "Links/Tree/linked.txt")), QByteArray("secret"));
        QVERIFY(log.Contains("links to folders are not followed"));
    }

    // The upload dialog's choice: files and a folder, in order without regard to case, into
    // the shown folder; the window stays there.
    void dialogChoice() {
        QDir().mkpath(ServerPath("frank", "Chosen"));
        WriteAll(ServerPath("frank", "Chosen/b.txt"), "old b");
        Uploader u(*fixture_);
        QVERIFY(u.signedIn);
        QVERIFY(u.Enter("Chosen"));
        u.Local("Dir/inner.txt", "inner");
        u.prompts.Answer(MessageResult::Yes);
        QSignalSpy commands(&SessionInternals::Ftp(u.session), &TFtpClient::command);
        u.uploads.UploadList({u.Local("b.txt", "new b"), u.local.path() + "/Dir", u.Local("A.txt", "a")});

        QCOMPARE(u.Stored(commands),
                 (QStringList{"STOR /home/frank/Chosen/A.txt", "STOR /home/frank/Chosen/b.txt",
                              "STOR /home/frank/Chosen/Dir/inner.txt"}));
        QCOMPARE(u.prompts.Keys(), QStringList{"confirmreplace"});
        QCOMPARE(ReadAll(ServerPath("frank", "Chosen/b.txt")), QByteArray("new b"));
        QCOMPARE(ReadAll(ServerPath("frank", "Chosen/Dir/inner.txt")), QByteArray("inner"));
        QCOMPARE(u.session.GetCurrentFolder(), QString("/home/frank/Chosen"));
        QVERIFY(!u.session.Busy());
    }

    // The mail text goes to the home folder, asked nothing.
    void textUpload() {
        Uploader u(*fixture_);
        QVERIFY(u.signedIn);
        QVERIFY(u.uploads.UploadText("Hello\n", "mail-body.txt"));
        QCOMPARE(ReadAll(ServerPath("frank", "mail-body.txt")), QByteArray("Hello\n"));
        QVERIFY(u.uploads.UploadText("Again\n", "mail-body.txt"));
        QCOMPARE(ReadAll(ServerPath("frank", "mail-body.txt")), QByteArray("Again\n"));
        QVERIFY(!u.uploads.UploadText("x", "../escape.txt"));
        QVERIFY(u.prompts.messages.isEmpty());
    }

    // A drop that took more than ten seconds of wall clock ends with the sound; a shorter
    // one, or one that crossed midnight, is silent.
    void soundAfterALongDrop_data() {
        QTest::addColumn<QTime>("start");
        QTest::addColumn<int>("stepSeconds");
        QTest::addColumn<int>("sounds");
        QTest::newRow("11 s") << QTime(12, 0, 0) << 11 << 1;
        QTest::newRow("10 s") << QTime(12, 0, 0) << 10 << 0;
        QTest::newRow("across midnight") << QTime(23, 59, 55) << 20 << 0;
    }

    void soundAfterALongDrop() {
        QFETCH(QTime, start);
        QFETCH(int, stepSeconds);
        QFETCH(int, sounds);
        QDir().mkpath(ServerPath("frank", "Sound"));
        Uploader u(*fixture_);
        QVERIFY(u.signedIn);
        QVERIFY(u.Enter("Sound"));
        SteppingClock clock(QDateTime(QDate(2026, 12, 14), start), stepSeconds);
        InstallClock(&clock);
        u.drops.Drop({u.Local("s.txt", "s")}, {});
        InstallClock(nullptr);
        QCOMPARE(u.sounds, sounds);
    }
};

QTEST_GUILESS_MAIN(UploadsTest)
#include "test_uploads.moc"
