// Search, the mailbox and mail links against the real relay and reference server.
#include "core/files/downloads.h"
#include "core/files/file_navigator.h"
#include "core/files/uploads.h"
#include "core/mail/mail_link_job.h"
#include "core/mail/mail_link_rules.h"
#include "core/mail/mailbox.h"
#include "core/search/search_job.h"
#include "core/util/process_services.h"
#include "core/util/tables.h"
#include "core/util/text_format.h"
#include "transfer_fixture.h"

#include <QSignalSpy>
#include <QTest>

namespace fs = std::filesystem;

// The server is started once for all tests and its files stay from one test to the next, while
// each test opens a session of its own. The planted names begin with "zqprobe" so that a search
// for them meets nothing the account already holds.
class SearchMailServerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StorageFixture> fixture_;

    // The place on disk of a file in the account that the sessions use by default. It lets a test
    // plant or read files without going through the server.
    QString ServerPath(const QString &relative) const { return fixture_->Root() + "/frank/" + relative; }

    // Gives one line per row, "name in folder", sorted, so that the comparison does not depend on
    // the order in which the server finds its matches.
    static QStringList Captions(const SearchOutcome &outcome) {
        QStringList captions;
        for (const SearchRow &row : outcome.listed.rows)
            captions << row.caption + " in " + row.folder;
        captions.sort();
        return captions;
    }

private slots:
    void initTestCase() {
        fixture_ = StartStorageFixture();
        // Checked before any file is written, because without a running fixture the paths below
        // would mean nothing. A failure here ends the whole run with the fixture's own error text.
        QVERIFY2(fixture_->Started(), qPrintable(fixture_->Error()));
        // The 3000 bytes are compared with the size in the search row later. The folder is also
        // the one the mail link test enters.
        WriteAll(ServerPath("ZqProbe/zqprobe-song.mp3"), QByteArray(3000, 'm'));
        // inner.txt does not match the search pattern. It is there to give the folder ZqProbe-Rock
        // some content, and it must not be listed.
        WriteAll(ServerPath("ZqProbe/ZqProbe-Rock/inner.txt"), "x");
        WriteAll(ServerPath("zqprobe-top.txt"), "hello");
    }

    // The server writes its results file; the rows show where each match lies.
    void searchFindsFilesAndFolders() {
        TransferSession t(*fixture_);
        QVERIFY(t.signedIn);
        SearchJob job(t.session, t.downloads);
        const SearchOutcome outcome = job.RunSearch("zqprobe*");
        QCOMPARE(outcome.status, SearchOutcome::Status::Found);
        // The pattern is in small letters and still finds "ZqProbe", so letter case does not
        // count. A folder match is shown with the folder above it, hence "ZqProbe-Rock in
        // /ZqProbe".
        QCOMPARE(Captions(outcome), (QStringList{"ZqProbe in /", "ZqProbe-Rock in /ZqProbe",
                                                 "zqprobe-song.mp3 in /ZqProbe", "zqprobe-top.txt in /"}));
        QCOMPARE(outcome.statusText, FormatText(GetText("searchresult"), {2, 2, "zqprobe*"}));
        for (const SearchRow &row : outcome.listed.rows) {
            // A date the reader cannot understand becomes 0, so this shows that the server's real
            // date format is understood.
            QVERIFY2(row.result.date != 0, qPrintable(row.caption));
            if (row.caption == "zqprobe-song.mp3")
                QCOMPARE(row.result.size, 3000);
        }
        QVERIFY(QDir(t.cache.path()).isEmpty());
    }

    void searchWithoutMatches() {
        TransferSession t(*fixture_);
        QVERIFY(t.signedIn);
        SearchJob job(t.session, t.downloads);
        const SearchOutcome outcome = job.RunSearch("no-such-name-anywhere");
        QCOMPARE(outcome.status, SearchOutcome::Status::NothingFound);
        QCOMPARE(outcome.statusText, FormatText(GetText("searchnofound"), {"no-such-name-anywhere"}));
    }

    // The demo account's Inbox holds mail: the mail button lists it, the files button goes
    // back to where the user was.
    void mailboxOpensAndReturns() {
        TransferSession t(*fixture_, "demo", "demo-pass");
        QVERIFY(t.signedIn);
        FileNavigator navigator(t.session);
        StorageMailbox mailbox(t.session, navigator);
        // The user must be somewhere other than the home folder first. Otherwise the return folder
        // could not be told from a default.
        QVERIFY(navigator.GoToFolder(t.session.HomeFolder() + "/Music", false));
        QSignalSpy indicator(&t.session, &StorageSession::mailIndicator);

        QVERIFY(mailbox.imgMailClick());
        QCOMPARE(mailbox.ReturnFolder(), t.session.HomeFolder() + "/Music");
        QCOMPARE(t.session.CurrentFolder(), mailbox.MailboxPath());
        QVERIFY(t.session.Listing().FindEntry("Welcome to your storage.txt"));
        QVERIFY(!indicator.isEmpty());
        // Opening the mailbox turns the indicator off. Only the last signal counts, as others may
        // come before it.
        QCOMPARE(indicator.last().first().toBool(), false);

        QVERIFY(!mailbox.imgFilesClick(true)); // a search runs: nothing
        QCOMPARE(t.session.CurrentFolder(), mailbox.MailboxPath());
        // True means that the folder was changed back. After that the session is no longer in the
        // mailbox, and the same click has nowhere to return to.
        QVERIFY(mailbox.imgFilesClick(false));
        QCOMPARE(t.session.CurrentFolder(), t.session.HomeFolder() + "/Music");
        QVERIFY(!mailbox.imgFilesClick(false)); // elsewhere it only shows the file page
        QCOMPARE(t.session.CurrentFolder(), t.session.HomeFolder() + "/Music");
    }

    // Without an Inbox the user stays where they are; the return folder is still taken.
    void missingMailboxIsNotEntered() {
        // The default account is used here because it has no Inbox, unlike the demo account.
        TransferSession t(*fixture_);
        QVERIFY(t.signedIn);
        FileNavigator navigator(t.session);
        StorageMailbox mailbox(t.session, navigator);
        QVERIFY(!mailbox.imgMailClick());
        QCOMPARE(mailbox.ReturnFolder(), t.session.HomeFolder());
        QCOMPARE(t.session.CurrentFolder(), t.session.HomeFolder());
        QCOMPARE(t.session.ShownPage(), SessionPage::Files);
    }

    // Two files, two mails through the server, each with the uploaded message.
    void mailLinksReachTheServer() {
        TransferSession t(*fixture_);
        QVERIFY(t.signedIn);
        // The names given to SendLinks are looked for in the session's current folder, so the
        // session must be in ZqProbe.
        QVERIFY(t.Enter("ZqProbe"));
        FileUploads uploads(t.session);
        uploads.SetCacheFolder(t.cache.path());
        const fs::path outbox = fixture_->Root().toStdString() + "/.outbox";
        std::error_code ec;
        // Mails from earlier activity would spoil the count below. With the error code, a folder
        // that does not exist is no exception.
        fs::remove_all(outbox, ec);

        MailLinkJob job(t.session, uploads);
        const MailLinkOutcome outcome =
            job.SendLinks(CleanRecipients("friend@example.org"), ConvertMailMessage("Line one\nLine two"),
                          {"zqprobe-song.mp3", "ZqProbe-Rock"});
        // Both requests were made and answered, so both are counted here, although only the file
        // leads to a mail. That is why the reply is checked for the first entry alone.
        QCOMPARE(outcome.sent.size(), 2);
        QVERIFY2(outcome.sent[0].reply.startsWith("200"), qPrintable(outcome.sent[0].reply));
        // A lone "\n" becomes "<br>" too, not only "\r\n". Here the upload is really accepted, so
        // the text is read from the account's folder.
        QCOMPARE(ReadAll(ServerPath(".mail_message")), QByteArray("Line one<br>Line two"));
        QStringList mails;
        // The server keeps each account's sent mails in a folder of its own there.
        for (const auto &entry : fs::recursive_directory_iterator(outbox, ec))
            if (entry.is_regular_file())
                mails << QString::fromUtf8(ReadAll(QString::fromStdString(entry.path().string())));
        QCOMPARE(mails.size(), 1); // a folder is no file to link
        QVERIFY(mails[0].contains("To: friend@example.org"));
        QVERIFY(mails[0].contains("zqprobe-song.mp3"));
    }
};

QTEST_GUILESS_MAIN(SearchMailServerTest)
#include "test_search_mail_server.moc"
