// The search and mail-link jobs against a scripted server: replies, results files and
// names a real server never sends, and the exact command lines the jobs send.
#include "core/files/downloads.h"
#include "core/files/uploads.h"
#include "core/mail/mail_link_job.h"
#include "core/mail/mail_link_report.h"
#include "core/mail/mail_link_rules.h"
#include "core/search/search_job.h"
#include "core/session/storage_session.h"
#include "core/util/log.h"
#include "core/util/process_services.h"
#include "core/util/tables.h"
#include "core/util/text_format.h"
#include "scripted_ftp_peer.h"
#include "scripted_prompts.h"

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Each test signs in to its own ScriptedFtpPeer, scripts the peer's answers with On, runs one job
// to its end and then checks three things: the commands the peer received, the outcome the job
// returned, and what is left in the cache folder or the log. Answers must be scripted before the
// job runs, since RunSearch and SendLinks return only once the exchange is over.
class SearchMailRepliesTest : public QObject {
    Q_OBJECT

    // A session signed in to the scripted server ("/home/x" is its home folder).
    struct Signed {
        // The order of these members matters. They are destroyed from last to first, so the
        // downloads and uploads go before the session they were built on, and the session goes
        // before the peer it is connected to.
        ScriptedFtpPeer peer;
        std::unique_ptr<StorageSession> session;
        std::unique_ptr<FileDownloads> downloads;
        std::unique_ptr<FileUploads> uploads;
        // Shared by downloads and uploads, so one look at this folder shows what either of them
        // left behind. QTemporaryDir removes it with its contents at the end of the test.
        QTemporaryDir cache;
        // Gives the received command lines that match the verb, in the order they came. The verb
        // is put into the regular expression as it stands, so it may hold pattern characters. In
        // "QUIT|DELE" the anchor belongs to the first choice only, and DELE is then found anywhere
        // in a line.
        QStringList Sent(const QString &verb) const {
            return peer.Received().filter(QRegularExpression("^" + verb));
        }
    };

    // Returns null when the login fails. QVERIFY leaves the function with a plain return, so it
    // cannot stand in here where a value is returned; each test checks the pointer itself before
    // using it.
    static std::unique_ptr<Signed> SignIn(const QByteArray &password = "p") {
        auto s = std::make_unique<Signed>();
        // The upload's result is ignored; the real server's test sees the file arrive.
        s->peer.On("STOR", "550 No room\r\n");
        // The peer must already be listening here, because the session is told its port. It is,
        // being a member of the Signed made above.
        s->session = std::make_unique<StorageSession>(s->peer.Port());
        s->downloads = std::make_unique<FileDownloads>(*s->session);
        // Without a cache folder of its own a test would have no known place to look for
        // leftovers, and could meet files from another run.
        s->downloads->SetCacheFolder(s->cache.path());
        s->uploads = std::make_unique<FileUploads>(*s->session);
        s->uploads->SetCacheFolder(s->cache.path());
        if (!s->session->Login("u", QString::fromUtf8(password)))
            return nullptr;
        return s;
    }

    // The server answers SEARCH with `reply` and serves `file` for any RETR.
    static void ServeSearch(Signed &s, const QByteArray &reply, const QByteArray &file) {
        // The reply is passed without its line end, which is added here. A multi-line reply would
        // need its own inner line ends.
        s.peer.On("SITE SEARCH", reply + "\r\n");
        // 213 is the FTP answer to SIZE. The number comes from the same bytes RETR serves, so the
        // announced and the delivered length agree.
        s.peer.On("SIZE", "213 " + QByteArray::number(file.size()) + "\r\n");
        // The lambda holds a copy of the file. The parameter is a reference, often to a temporary
        // made in the call, and the peer answers RETR long after that temporary is gone.
        s.peer.On("RETR",
                  [file](const QByteArray &) { return ScriptedFtpPeer::Reply("226 Done\r\n", file); });
    }

    // Hidden entries must be included: the results file and the mail message have names that start
    // with a dot, and a plain listing could miss such a leftover. An empty list means the folder
    // is empty.
    static QStringList CacheEntries(const Signed &s) {
        return QDir(s.cache.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private slots:
    void initTestCase() {
        // The override has to be set before ReloadTables, so that the texts are read from the
        // source tree. Qt runs initTestCase before any _data function, which is why the rows below
        // can already call GetText.
        SetProgramFolderOverride(qEnvironmentVariable("QUORIX_SOURCE_DIR") + "/");
        ReloadTables();
    }

    // Each reply and what the page then shows.
    void searchReplies_data() {
        // The results file is the same for every row; only the search text and the server's reply
        // differ. It holds a file, a folder and a mail with the path "Inbox".
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("sent");   // the SEARCH line
        QTest::addColumn<QString>("status"); // the status line at the end
        QTest::addColumn<int>("rows");
        // An empty text is sent as "*". Without its wildcards nothing remains to be found in the
        // Inbox's name, so m.txt is left out: 1 file, 1 folder, 2 rows.
        QTest::newRow("empty text") << "" << QByteArray("200 .search_results.ini") << "SITE SEARCH *"
                                    << FormatText(GetText("searchresult"), {1, 1, "*"}) << 2;
        QTest::newRow("pattern") << "*a*" << QByteArray("200 .search_results.ini") << "SITE SEARCH *a*"
                                 << FormatText(GetText("searchresult"), {1, 1, "*a*"}) << 2;
        // Without wildcards the text is "bo", which the Inbox's name holds. So m.txt is listed as
        // well and counts as a file: 2 files and 1 folder make 3 rows.
        QTest::newRow("inbox listed") << "*bo?" << QByteArray("200 .search_results.ini") << "SITE SEARCH *bo?"
                                      << FormatText(GetText("searchresult"), {2, 1, "*bo?"}) << 3;
        // 201 is the server's answer for no match. It has a status text of its own, apart from the
        // failed one.
        QTest::newRow("nothing found") << "zz" << QByteArray("201 Nothing found.") << "SITE SEARCH zz"
                                       << FormatText(GetText("searchnofound"), {"zz"}) << 0;
        QTest::newRow("refused") << "zz" << QByteArray("550 No") << "SITE SEARCH zz"
                                 << GetText("searchfailed") << 0;
        // Only 200 and 201 are understood. Another code from the 2xx range is treated as a
        // failure, just like the 550 above.
        QTest::newRow("other success")
            << "zz" << QByteArray("250 Fine") << "SITE SEARCH zz" << GetText("searchfailed") << 0;
        // The 200 decides that the search succeeded, but there is no name to fetch. The peer would
        // serve a file with three matches, so the counts of 0 show that none was read.
        QTest::newRow("no file named") << "zz" << QByteArray("200 ") << "SITE SEARCH zz"
                                       << FormatText(GetText("searchresult"), {0, 0, "zz"}) << 0;
    }
    void searchReplies() {
        QFETCH(QString, text);
        QFETCH(QByteArray, reply);
        QFETCH(QString, sent);
        QFETCH(QString, status);
        QFETCH(int, rows);
        auto s = SignIn();
        QVERIFY(s);
        ServeSearch(*s, reply,
                    "[general]\ncount=3\n[0]\nfilename=a.mp3\npath=.\nisDirectory=0\n"
                    "[1]\nfilename=Rock\npath=./Music/Rock\nisDirectory=1\n"
                    "[2]\nfilename=m.txt\npath=Inbox\n");
        SearchJob job(*s->session, *s->downloads);
        // The spy must be connected before RunSearch, which emits the first status text while it
        // runs.
        QSignalSpy statuses(&job, &SearchJob::statusText);
        const SearchOutcome outcome = job.RunSearch(text);
        QCOMPARE(s->Sent("SITE SEARCH"), QStringList{sent});
        QCOMPARE(outcome.statusText, status);
        QCOMPARE(outcome.listed.rows.size(), rows);
        // One text when the search starts and one when it ends, whatever the reply. The two checks
        // after this one fix their order.
        QCOMPARE(statuses.size(), 2);
        QCOMPARE(statuses.first().first().toString(),
                 FormatText(GetText("searchingfor"), {text.isEmpty() ? "*" : text}));
        QCOMPARE(statuses.last().first().toString(), status);
        // This runs for every row, so the running state must also be cleared after a refused or
        // failed search; otherwise the next search would be turned away.
        QVERIFY(!job.Searching());
        QCOMPARE(CacheEntries(*s), QStringList()); // the local copy is gone
    }

    // The results file comes from the home folder; the server's name never names a local file.
    void resultsFileStaysOnTheServer_data() {
        // The name in the server's reply is used only in the remote path of the RETR command. Both
        // rows must behave alike on the local side.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("fetched");
        QTest::newRow("plain") << QByteArray("200 .search_results.ini") << "RETR /home/x/.search_results.ini";
        // The name is joined to the home folder unchanged, steps and all, and it is the server
        // that resolves it. The local copy must not follow those steps.
        QTest::newRow("steps up") << QByteArray("200 ../../tmp/evil") << "RETR /home/x/../../tmp/evil";
    }
    void resultsFileStaysOnTheServer() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, fetched);
        auto s = SignIn();
        QVERIFY(s);
        ServeSearch(*s, reply, "[general]\ncount=1\n[0]\nfilename=a\n");
        SearchJob job(*s->session, *s->downloads);
        const SearchOutcome outcome = job.RunSearch("a");
        QCOMPARE(outcome.status, SearchOutcome::Status::Found);
        QCOMPARE(outcome.results.size(), 1);
        // Comparing the whole list also shows that the file was fetched once and nothing else was
        // asked for.
        QCOMPARE(s->Sent("RETR"), QStringList{fetched});
        QCOMPARE(CacheEntries(*s), QStringList());
    }

    // A results file that does not arrive gives an empty list and the counts 0.
    void failedDownloadGivesNoRows() {
        auto s = SignIn();
        QVERIFY(s);
        s->peer.On("SITE SEARCH", "200 .search_results.ini\r\n");
        // The refused SIZE makes the download fail after the search itself was answered with 200.
        // No RETR answer is scripted.
        s->peer.On("SIZE", "550 No such file\r\n");
        SearchJob job(*s->session, *s->downloads);
        const SearchOutcome outcome = job.RunSearch("a");
        // The status follows the reply to SEARCH, not the download, so it stays Found. A caller
        // cannot conclude from Found that there are rows.
        QCOMPARE(outcome.status, SearchOutcome::Status::Found);
        QVERIFY(outcome.listed.rows.isEmpty());
        QCOMPARE(outcome.statusText, FormatText(GetText("searchresult"), {0, 0, "a"}));
        QCOMPARE(CacheEntries(*s), QStringList());
    }

    // A line break in the search text would start a second command: nothing is sent.
    void lineBreakInSearchTextSendsNothing() {
        auto s = SignIn();
        QVERIFY(s);
        SearchJob job(*s->session, *s->downloads);
        const SearchOutcome outcome = job.RunSearch("a\r\nDELE important");
        // The text is refused before anything goes to the server, yet the user sees the same text
        // as for a search the server refused.
        QCOMPARE(outcome.status, SearchOutcome::Status::Failed);
        QCOMPARE(outcome.statusText, GetText("searchfailed"));
        QCOMPARE(s->Sent("SITE SEARCH"), QStringList());
        QCOMPARE(s->Sent("DELE"), QStringList());
    }

    // A search started from inside a running one (its waits run events) does nothing.
    void secondSearchMeanwhileIsRefused() {
        auto s = SignIn();
        QVERIFY(s);
        // The answer must be slow enough for the timer below to fire while the first search is
        // still waiting. If it came at once, the second search would start after the first and
        // would not be refused.
        s->peer.On("SITE SEARCH",
                   [](const QByteArray &) { return ScriptedFtpPeer::Reply("201 None\r\n", {}, false, 300); });
        SearchJob job(*s->session, *s->downloads);
        SearchOutcome inner;
        // With the job as its context, the timer cannot call into a job that is already destroyed.
        QTimer::singleShot(100, &job, [&] { inner = job.RunSearch("b"); });
        const SearchOutcome outer = job.RunSearch("a");
        // The outer search still gets its own answer, 201, so the refused call has not disturbed
        // the running one.
        QCOMPARE(outer.status, SearchOutcome::Status::NothingFound);
        // Refused is a value apart from Failed: the second call did not reach the server at all,
        // which the single SEARCH line below confirms.
        QCOMPARE(inner.status, SearchOutcome::Status::Refused);
        QCOMPARE(s->Sent("SITE SEARCH"), QStringList{"SITE SEARCH a"});
    }

    // Three files: the message goes up first with its line break as "<br>" (it is written
    // to the cache folder and sent from there), then one
    // MAILALINK per file in list order, each reply logged and none with the password.
    void mailLinksInListOrder() {
        auto s = SignIn("s3cret");
        QVERIFY(s);
        s->peer.On("MAILALINK", "200 Mail sent.\r\n");
        // The capture must be in place before the job runs, or the replies and the masked commands
        // would pass unseen.
        LogCapture log;
        MailLinkJob job(*s->session, *s->uploads);
        const QString recipients = CleanRecipients("a@b.c; d@e.f");
        const MailLinkOutcome outcome = job.SendLinks(recipients, ConvertMailMessage("Hello\r\nthere"),
                                                      {"one.txt", "two words.txt", "three"});

        // SignIn scripted 550 for STOR, so this upload is refused, and the three links are sent
        // all the same. One message serves all three files, hence one STOR.
        QCOMPARE(s->Sent("STOR"), QStringList{"STOR /home/x/.mail_message"});
        // The job leaves the message in the cache folder, unlike a search, which removes its local
        // copy.
        QFile message(s->cache.path() + "/.mail_message");
        QVERIFY(message.open(QIODevice::ReadOnly));
        QCOMPARE(message.readAll(), QByteArray("Hello<br>there"));

        const QString url = GetText("mailafile.url");
        // The expected command line. Fields are parted by a backslash and "&", and names from
        // values by a backslash and "=". The blank in "two words.txt" is sent as it is, and the
        // path is the folder the session is in plus the name.
        const auto line = [&](const QString &name) {
            return "MAILALINK " + url + " username\\=u\\&password\\=s3cret\\&filename\\=/home/x/" + name +
                   "\\&recepient\\=a@b.c,d@e.f";
        };
        QCOMPARE(s->Sent("MAILALINK"), (QStringList{line("one.txt"), line("two words.txt"), line("three")}));
        QCOMPARE(outcome.sent.size(), 3);
        QCOMPARE(outcome.sent[1].fileName, "two words.txt");
        // For the notice the recipients stand one per line, while the command has them joined by
        // commas.
        QCOMPARE(outcome.sent[1].recipientLines, "a@b.c\nd@e.f");
        QCOMPARE(outcome.sent[1].reply, "200 Mail sent.");
        QCOMPARE(log.CountContaining("ftp.LastResponse = 200 Mail sent."), 3);
        // The password is part of each MAILALINK line checked above, so this proves that the
        // commands are masked when logged and not merely that they are absent from the test.
        QCOMPARE(log.CountContaining("s3cret"), 0);
    }

    // Refusals are only logged; every file still gets its notice.
    void refusedLinksStillNoticed() {
        auto s = SignIn();
        QVERIFY(s);
        s->peer.On("MAILALINK", "550 Could not send the link.\r\n");
        LogCapture log;
        MailLinkJob job(*s->session, *s->uploads);
        const MailLinkOutcome outcome = job.SendLinks("a@b.c", "hi", {"one", "two"});
        QCOMPARE(s->Sent("MAILALINK").size(), 2);
        // The sent list holds the files a request was made for, accepted or not. Whether a mail
        // went out has to be read from the reply of each entry.
        QCOMPARE(outcome.sent.size(), 2);
        QCOMPARE(outcome.sent[0].reply, "550 Could not send the link.");
        QCOMPARE(log.CountContaining("ftp.LastResponse = 550 Could not send the link."), 2);
    }

    // Names and recipients that would add a command line or a field send nothing for them.
    void unfitFieldsSendNothing_data() {
        // sentFor names the files that should get a MAILALINK line. A bad name costs only that
        // file, while bad recipients stop all of them, since each command carries the same
        // recipients.
        QTest::addColumn<QString>("recipients");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("sentFor");
        QTest::newRow("line break in a name")
            << "a@b.c" << QStringList{"x\r\nDELE y", "ok"} << QStringList{"ok"};
        QTest::newRow("tab in a name") << "a@b.c" << QStringList{"x\ty"} << QStringList();
        // The name holds the separators of the command itself and would add a second recepient
        // field. It is dropped whole, not escaped, and "ok" still goes out.
        QTest::newRow("field in a name")
            << "a@b.c" << QStringList{"x\\&recepient\\=e@v.il", "ok"} << QStringList{"ok"};
        QTest::newRow("line break in recipients") << "a@b.c\r\nQUIT" << QStringList{"ok"} << QStringList();
        QTest::newRow("field in recipients")
            << "a@b.c\\&filename\\=/etc" << QStringList{"ok"} << QStringList();
        // Nothing stands before the "@", so the address is not accepted and no request is made.
        QTest::newRow("bad address") << "@b.c" << QStringList{"ok"} << QStringList();
    }
    void unfitFieldsSendNothing() {
        QFETCH(QString, recipients);
        QFETCH(QStringList, names);
        QFETCH(QStringList, sentFor);
        auto s = SignIn();
        QVERIFY(s);
        MailLinkJob job(*s->session, *s->uploads);
        // The recipients are passed without CleanRecipients, so it is the check inside SendLinks
        // that is tested here.
        const MailLinkOutcome outcome = job.SendLinks(recipients, "hi", names);
        QCOMPARE(s->Sent("MAILALINK").size(), sentFor.size());
        QStringList noticed;
        for (const MailLinkNotice &notice : outcome.sent)
            noticed << notice.fileName;
        QCOMPARE(noticed, sentFor);
        // Each name ends up in exactly one of the two lists. In the first row, 2 names less 1 sent
        // leaves 1 skipped.
        QCOMPARE(outcome.skipped.size(), names.size() - sentFor.size());
        // The session is still open at this point, so a QUIT could only have come from the
        // recipients, and a DELE only from the name.
        QCOMPARE(s->Sent("QUIT|DELE"), QStringList());
    }

    // The user learns of each file whether its mail went out: only a 2xx reply is "sent";
    // any other shows the server's reason, and files no request was made for are named
    // with the reason.
    void linkReportSaysWhatWasSent_data() {
        // keys are the text keys of the messages shown, in order. lastTextHas lists parts that the
        // last of these messages must contain.
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("lastTextHas");
        QTest::newRow("sent") << QByteArray("p") << QByteArray("200 Mail sent.") << QStringList{"one"}
                              << QStringList{"linksent"} << QStringList{"one", "a@b.c"};
        // The request was made and answered, so the file is in the sent list, but 451 is no
        // success. The report must go by the reply and pass on the server's words.
        QTest::newRow("mail server down")
            << QByteArray("p") << QByteArray("451 The mail server did not take the mail to a@b.c: refused")
            << QStringList{"one"} << QStringList{"linknotsent"}
            << QStringList{"one", "a@b.c", "The mail server did not take the mail to a@b.c: refused"};
        // Two messages: first the one for "ok", then the one for the skipped name, with the reason
        // that belongs to names.
        QTest::newRow("name skipped")
            << QByteArray("p") << QByteArray("200 Mail sent.") << QStringList{"x\ty", "ok"}
            << QStringList{"linksent", "linkskipped"} << QStringList{"x\ty", GetText("linkskipped.name")};
        // The password holds the separator, so no file can be sent. Both names are gathered in one
        // message, one per line, and no linksent message appears.
        QTest::newRow("credentials skipped")
            << QByteArray("pa\\&ss") << QByteArray("200 Mail sent.") << QStringList{"one", "two"}
            << QStringList{"linkskipped"} << QStringList{"one\ntwo", GetText("linkskipped.credentials")};
    }
    void linkReportSaysWhatWasSent() {
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, names);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, lastTextHas);
        auto s = SignIn(password);
        QVERIFY(s);
        s->peer.On("MAILALINK", reply + "\r\n");
        // Must exist before ReportMailLinks is called, as it collects the messages that function
        // shows.
        ScriptedPrompts prompts;
        ReportMailLinks(MailLinkJob(*s->session, *s->uploads).SendLinks("a@b.c", "hi", names));
        QCOMPARE(prompts.Keys(), keys);
        for (const QString &part : lastTextHas)
            QVERIFY2(prompts.messages.last().text.contains(part), qPrintable(prompts.messages.last().text));
    }

    // A password with the pair separator would be logged past the mask: nothing is sent.
    void passwordWithSeparatorSendsNothing() {
        // In the source the backslash is doubled; the password really holds a backslash followed
        // by "&", the same pair that parts the fields of MAILALINK.
        auto s = SignIn("pa\\&ss");
        QVERIFY(s);
        LogCapture log;
        MailLinkJob job(*s->session, *s->uploads);
        const MailLinkOutcome outcome = job.SendLinks("a@b.c", "hi", {"one"});
        QCOMPARE(s->Sent("MAILALINK"), QStringList());
        // The file is reported as skipped, so the user can be told about it, and the log gives the
        // reason.
        QCOMPARE(outcome.skipped, QStringList{"one"});
        QVERIFY(log.Contains("credentials"));
    }
};

// The guiless main makes a QCoreApplication. The jobs need its event handling for sockets and
// timers, but no display.
QTEST_GUILESS_MAIN(SearchMailRepliesTest)
#include "test_search_mail_replies.moc"
