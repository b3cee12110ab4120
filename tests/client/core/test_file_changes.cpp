// Delete, rename, new folder and company folder through the real relay and the reference
// server; every case looks at the server's tree on disk afterwards.
#include "core/files/company_folder.h"
#include "core/files/entry_moves.h"
#include "core/files/file_changes.h"
#include "core/session/storage_session.h"
#include "core/util/log.h"
#include "core/util/message_box.h"
#include "core/util/process_services.h"
#include "core/util/tables.h"
#include "scripted_prompts.h"
#include "server_tree.h"
#include "session_internals.h"
#include "session_recorder.h"
#include "storage_fixture.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <optional>

namespace fs = std::filesystem;

namespace {

// The data tables hold plain strings, so a closed question needs a mark of its own. The tests turn
// it into std::nullopt before queueing it; an empty string stays a real answer that happens to be
// empty.
const QString kCancel = QStringLiteral("<cancel>");    // a text question closed without an answer
const QString kInboxText = QStringLiteral("Post box"); // the Inbox's text in this test's table

// The commands that change the tree, with the folder prefix taken off.
QStringList ChangeRequests(const QSignalSpy &spy, const QString &folder) {
    QStringList lines;
    for (const QList<QVariant> &call : spy) {
        QString line = call.at(0).toString();
        // The spy sees each command the client sends, listings and folder changes included.
        // Keeping just the five that change the tree lets a test compare the exact sequence
        // without depending on how the folder is read again.
        if (!QRegularExpression("^(DELE|RMD|MKD|RNFR|RNTO) ").match(line).hasMatch())
            continue;
        // "DELE /home/frank/case1/work/a.txt" becomes "DELE a.txt". A path outside the given
        // folder keeps its full form, so a request that reached "outside.txt" would stand out in
        // the comparison.
        lines << line.replace(folder + '/', QString());
    }
    return lines;
}

// Shown messages as "key:text", the text's first line (a refusal's reason follows on the
// next one).
QStringList MessagesOf(const ScriptedPrompts &prompts) {
    QStringList shown;
    for (const MessageRequest &message : prompts.messages)
        shown << message.key + ':' + message.text.section("\r\n", 0, 0);
    return shown;
}

// The reasons given in the failure messages: their second lines.
QStringList ReasonsOf(const ScriptedPrompts &prompts) {
    QStringList reasons;
    // Questions such as "confirmdeletesel" are passed over; only keys that end in "_failed" carry
    // a server reason. A failure without a second line still adds an empty string, so the number
    // of reasons equals the number of failures.
    for (const MessageRequest &message : prompts.messages)
        if (message.key.endsWith("_failed"))
            reasons << message.text.section("\r\n", 1);
    return reasons;
}

// Shown messages as "key", or "key:reason" for those that give the server's reason on
// their second line.
QStringList RefusalsOf(const ScriptedPrompts &prompts) {
    QStringList shown;
    for (const MessageRequest &message : prompts.messages) {
        const QString reason = message.text.section("\r\n", 1);
        // A message without a second line is listed by its bare key, so the expected rows can name
        // "newfolder.badname" alone and "rename_failed" together with the server's reply.
        shown << (reason.isEmpty() ? message.key : message.key + ':' + reason);
    }
    return shown;
}

// The expected form of MessagesOf: "key" for a text without a place, "key:name" for one
// with the display path of `name` in the given folder (none for the home folder).
QStringList ExpectedMessages(const QStringList &messages, const QString &shownFolder) {
    QStringList expected;
    for (const QString &message : messages) {
        // Splits at the first colon; the rest is taken whole, so a name may contain colons itself.
        // For "confirmdeletefile:a.txt" in "case1/work" the text is formatted with
        // "case1/work/a.txt", for "confirmdeletesel:2" with plain "2". Just the first line is
        // kept, to match MessagesOf.
        const QString key = message.section(':', 0, 0);
        const QString name = message.section(':', 1);
        const bool count = key == "confirmdeletesel"; // "confirmdeletesel:N" for N entries
        expected << key + ':' +
                        FormatMessage(GetMessageText(key), count || name.isEmpty() || shownFolder.isEmpty()
                                                               ? name
                                                               : shownFolder + '/' + name)
                            .section("\r\n", 0, 0);
    }
    return expected;
}

// Queues one answer per letter: "Y" is Yes and any other letter is No. A row may queue more
// answers than questions are expected; then a question asked by mistake would be agreed to and its
// effect would show in the requests and on disk.
void Script(ScriptedPrompts &prompts, const QString &answers) {
    for (const QChar answer : answers)
        prompts.Answer(answer == 'Y' ? MessageResult::Yes : MessageResult::No);
}

// Puts entries straight into the session's listing, as if the server had sent them, without
// creating anything on disk. A name ending in "/" becomes a folder and loses the slash: "../work/"
// is added as the folder "../work".
void Inject(StorageSession &session, const QStringList &names) {
    for (const QString &name : names) {
        const bool folder = name.endsWith('/');
        session.Listing().AddFoundEntry(TFileFoundData(folder ? name.chopped(1) : name, folder, 1), 0);
    }
}

// What the status line says while each question is open.
class StatusAtQuestionPrompts : public ScriptedPrompts {
public:
    // The last status text is noted before the base class hands out the answer, so it is what the
    // user would read while still deciding. With no window set, or no status yet, an empty string
    // is noted, which keeps one entry per question.
    MessageResult ShowMessage(const MessageRequest &request) override {
        statusAtQuestion << (window && !window->statusTexts.isEmpty() ? window->statusTexts.last()
                                                                      : QString());
        return ScriptedPrompts::ShowMessage(request);
    }
    const SessionRecorder *window = nullptr;
    QStringList statusAtQuestion;
};

// Esc in the middle of a delete: the session's cancel flag set when a question is asked.
class EscPrompts : public ScriptedPrompts {
public:
    // The flag is raised before the answer is returned, so the delete gets a Yes and a set cancel
    // flag together. This shows whether the flag is checked after the question and not just
    // between entries.
    MessageResult ShowMessage(const MessageRequest &request) override {
        if (session && request.key == escAtQuestion)
            session->SetCancel(true);
        return ScriptedPrompts::ShowMessage(request);
    }
    StorageSession *session = nullptr;
    QString escAtQuestion;
};

// Adds two things to the recorder: a hook that runs on each status text, and the progress steps of
// the running activity as "count/total". Both are fed by signals of the session, so the window has
// to be created after signing in and before the operation under test.
class ProgressWindow : public SessionRecorder {
public:
    explicit ProgressWindow(StorageSession &session) : SessionRecorder(session) {
        connect(&session, &StorageSession::statusText, this, [this](const QString &text) {
            // Looked up at each text, so a test may set the hook after the window was built, or
            // leave it unset.
            if (onStatus)
                onStatus(text);
        });
        connect(&session.Activity(), &SessionActivity::runningChanged, this,
                [this](const SessionActivity::Progress &running) {
                    // A change to Kind::None carries no step of a running operation. Leaving it
                    // out keeps the list to entries such as "1/4".
                    if (running.kind != SessionActivity::Kind::None)
                        progress << QString("%1/%2").arg(running.count).arg(running.total);
                });
    }

    // The status texts of the delete passes.
    QStringList DeleteTexts() const {
        // Filters by the beginning of the text, because the number of remaining entries that
        // follows changes from one text to the next.
        QStringList texts;
        for (const QString &text : statusTexts)
            if (text.startsWith(GetText("deletingfiles")) || text.startsWith(GetText("deletingfolders")))
                texts << text;
        return texts;
    }

    QStringList progress;
    std::function<void(const QString &)> onStatus;
};

} // namespace

// One relay and one server serve the whole class. Most tests get a fresh folder under frank's home
// from NewCase, so they don't see each other's files. Tests that work in demo's home share it, and
// therefore remove what they put there before they end.
class FileChangesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StorageFixture> fixture_;
    // Holds the copied text tables. It is a member because the program folder is pointed at it in
    // initTestCase and has to exist for all the tests that follow.
    testsupport::TempDir programFolder_;
    int cases_ = 0;

    // A fresh folder "caseN" in frank's home holding "outside.txt" and the folder "work"
    // with `tree`; nothing done inside "work" may touch what lies beside it.
    struct CaseFolder {
        fs::path root;       // caseN on disk
        fs::path work;       // caseN/work on disk
        QString remote;      // caseN/work as the server names it
        QString shownFolder; // caseN/work as the user reads it
    };
    // Gives the same place in three spellings. For the first case the disk path ends in
    // "frank/case1/work", the server calls it "/home/frank/case1/work" and the user reads
    // "case1/work". It has to run before SignIn, or the session's listing would not contain the
    // tree.
    CaseFolder NewCase(const QStringList &tree) {
        const QString name = QString("case%1").arg(++cases_);
        CaseFolder place;
        place.root = fs::path(fixture_->Root().toStdString()) / "frank" / name.toStdString();
        place.work = place.root / "work";
        MakeTree(place.root, {"outside.txt", "work/"});
        MakeTree(place.work, tree);
        place.remote = "/home/frank/" + name + "/work";
        place.shownFolder = name + "/work";
        return place;
    }

    // Signed in and standing in `folder` (a full remote path), listed.
    std::unique_ptr<StorageSession> SignIn(const QString &user, const QString &folder) {
        auto session = std::make_unique<StorageSession>(fixture_->RelayPort());
        if (!session->Login(user, user + "-pass"))
            return nullptr;
        // A login already leaves the session in the home folder with its listing, so just another
        // folder needs the change and a fresh listing. A refused login or folder change gives
        // nullptr, which the callers check before they go on.
        if (folder != session->HomeFolder()) {
            if (!session->ProtectedCD(folder))
                return nullptr;
            session->RefreshListing();
        }
        return session;
    }

private slots:
    void initTestCase() {
        // The shipped tables, with the Inbox shown under a text of its own so a display name
        // differs from the server's name.
        const fs::path source =
            fs::path(qEnvironmentVariable("QUORIX_SOURCE_DIR").toStdString()) / "data" / "z2";
        const fs::path tables = programFolder_.path() / "data" / "z2";
        fs::create_directories(tables);
        for (const char *file : {"view.txt", "Quorix.cfg"})
            fs::copy_file(source / file, tables / file);
        // The extra line is put in front of the shipped table, which is otherwise copied
        // unchanged. The comparison of "inbox.name" below proves that this line is the one that
        // counts.
        testsupport::WriteFile(tables / "strings.txt", "inbox.name=" + kInboxText.toStdString() + "\n" +
                                                           testsupport::ReadFile(source / "strings.txt"));
        // The override comes before ReloadTables, because the reload reads from whichever folder
        // is set at that moment.
        SetProgramFolderOverride(QString::fromStdString(programFolder_.path().string()) + "/");
        ReloadTables();
        QCOMPARE(GetText("inbox.name"), kInboxText);
        // Guards the message checks: they build their expected text from this same table, so with
        // an empty table both sides would be empty and still agree.
        QVERIFY(!GetText("delete_folder_failed").isEmpty());
        fixture_ = std::make_unique<StorageFixture>();
        QVERIFY2(fixture_->Started(), qPrintable(fixture_->Error()));
    }

    void deleteEntries_data() {
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QStringList>("injected"); // entries a hostile listing adds
        QTest::addColumn<QStringList>("vanished"); // removed on disk after the listing
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("answers");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QStringList>("remaining"); // beside "outside.txt" and "work/"

        const QStringList two{"a.txt", "b.txt"};
        const QStringList folderAndFile{"b.txt", "d/", "d/in.txt"};
        QTest::newRow("one file, Yes") << two << QStringList() << QStringList() << QStringList{"a.txt"} << "Y"
                                       << QStringList{"confirmdeletefile:a.txt"} << QStringList{"DELE a.txt"}
                                       << QStringList{"work/b.txt"};
        QTest::newRow("one file, No") << two << QStringList() << QStringList() << QStringList{"a.txt"} << "N"
                                      << QStringList{"confirmdeletefile:a.txt"} << QStringList()
                                      << QStringList{"work/a.txt", "work/b.txt"};
        QTest::newRow("one folder, Yes")
            << folderAndFile << QStringList() << QStringList() << QStringList{"d"} << "Y"
            << QStringList{"confirmdeletedir:d"} << QStringList{"RMD d"} << QStringList{"work/b.txt"};
        QTest::newRow("one folder, No") << folderAndFile << QStringList() << QStringList() << QStringList{"d"}
                                        << "N" << QStringList{"confirmdeletedir:d"} << QStringList()
                                        << QStringList{"work/b.txt", "work/d/", "work/d/in.txt"};
        // "d" is selected first, yet "DELE b.txt" is expected first: the order of the selection
        // does not decide. The question names the number of entries, 2, and no single name.
        QTest::newRow("two entries, one question, Yes")
            << folderAndFile << QStringList() << QStringList() << QStringList{"d", "b.txt"} << "Y"
            << QStringList{"confirmdeletesel:2"} << QStringList{"DELE b.txt", "RMD d"} << QStringList();
        QTest::newRow("two entries, one question, No")
            << folderAndFile << QStringList() << QStringList() << QStringList{"d", "b.txt"} << "N"
            << QStringList{"confirmdeletesel:2"} << QStringList()
            << QStringList{"work/b.txt", "work/d/", "work/d/in.txt"};
        // "a" and "c" sort around "b.txt", yet every file goes before any folder.
        QTest::newRow("files pass before folders pass")
            << QStringList{"a/", "a/in.txt", "b.txt", "c/", "d.txt"} << QStringList() << QStringList()
            << QStringList{"c", "d.txt", "a", "b.txt"} << "Y" << QStringList{"confirmdeletesel:4"}
            << QStringList{"DELE b.txt", "DELE d.txt", "RMD a", "RMD c"} << QStringList();
        // "gone.txt" and "gonedir" are still listed but no longer on disk, so the server refuses
        // them. The five requests are sent all the same, and the two failure messages come in the
        // order of the passes, the file before the folder.
        QTest::newRow("refusals shown, the rest goes on")
            << QStringList{"a.txt", "gone.txt", "gonedir/", "z.txt", "zdir/", "zdir/in.txt"} << QStringList()
            << QStringList{"gone.txt", "gonedir"}
            << QStringList{"a.txt", "gone.txt", "gonedir", "z.txt", "zdir"} << "Y"
            << QStringList{"confirmdeletesel:5", "delete_file_failed:gone.txt",
                           "delete_folder_failed:gonedir"}
            << QStringList{"DELE a.txt", "DELE gone.txt", "DELE z.txt", "RMD gonedir", "RMD zdir"}
            << QStringList();
        // The parent entry is no folder of its own; deleting it would reach the case folder.
        QTest::newRow("parent entry left alone")
            << two << QStringList() << QStringList() << QStringList{".."} << "YY" << QStringList()
            << QStringList() << QStringList{"work/a.txt", "work/b.txt"};
        // These names would lead out of "work" if they were joined to its path. With the parent
        // entry beside them nothing is left to delete, so not even a question is expected and the
        // three queued answers stay unused.
        QTest::newRow("listed names reaching out left alone")
            << two << QStringList{"../outside.txt", "x/../../outside.txt", "../work/"} << QStringList()
            << QStringList{"../outside.txt", "x/../../outside.txt", "../work", ".."} << "YYY" << QStringList()
            << QStringList() << QStringList{"work/a.txt", "work/b.txt"};
        // Commands on an FTP control connection end at a line break. Sent as it stands, this name
        // would turn into two commands, the second of them deleting "b.txt".
        QTest::newRow("listed name with a line break left alone")
            << two << QStringList{"a.txt\r\nDELE b.txt"} << QStringList()
            << QStringList{"a.txt\r\nDELE b.txt"} << "Y" << QStringList() << QStringList()
            << QStringList{"work/a.txt", "work/b.txt"};
        QTest::newRow("name not in the listing")
            << two << QStringList() << QStringList() << QStringList{"c.txt"} << "Y" << QStringList()
            << QStringList() << QStringList{"work/a.txt", "work/b.txt"};
    }
    void deleteEntries() {
        QFETCH(QStringList, tree);
        QFETCH(QStringList, injected);
        QFETCH(QStringList, vanished);
        QFETCH(QStringList, selected);
        QFETCH(QString, answers);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, requests);
        QFETCH(QStringList, remaining);
        const CaseFolder place = NewCase(tree);
        ScriptedPrompts prompts;
        auto session = SignIn("frank", place.remote);
        QVERIFY(session);
        // Both changes follow the sign-in on purpose. The session keeps the listing it read then,
        // so injected names exist only in the listing, and vanished ones are still listed although
        // the disk has lost them.
        Inject(*session, injected);
        for (const QString &name : vanished)
            fs::remove_all(place.work / name.toStdString());
        Script(prompts, answers);
        FileChanges changes(*session);
        // Attached after signing in, so the commands of the login and the first listing are not
        // recorded.
        QSignalSpy commands(&SessionInternals::Ftp(*session), &TFtpClient::command);
        LogCapture log;

        changes.DeleteEntries(selected);

        QCOMPARE(MessagesOf(prompts), ExpectedMessages(messages, place.shownFolder));
        QCOMPARE(ChangeRequests(commands, place.remote), requests);
        // The rows leave out the two names present in each case; they are added here. Sorting
        // afterwards puts the list in the order in which TreeOf reports the tree.
        remaining << "outside.txt"
                  << "work/";
        remaining.sort();
        QCOMPARE(TreeOf(place.root), remaining);
        // Back in the folder, listed again, and ready for the next operation.
        QCOMPARE(session->CurrentFolder(), place.remote);
        for (const QString &name : selected) {
            if (name.contains('/') || name.contains('\r') || name == "..")
                continue; // no name of this folder on disk
            // Compares the listing with the disk name by name. A deleted entry that was still
            // listed would mean the folder was not read again after the delete.
            QCOMPARE(bool(session->Listing().FindEntry(name)), fs::exists(place.work / name.toStdString()));
        }
        QVERIFY(!session->Busy());
        QVERIFY(!session->Cancelled());
        QVERIFY(SessionInternals::AliveTimer(*session).isActive());
        QVERIFY(log.Contains("entering delete proc"));
        QVERIFY(log.Contains("leaving delete proc"));
    }

    // A friend in a write-protected shared folder: the server refuses DELE and the RMD of a
    // folder with content; each refusal is shown and the next entry is still tried.
    void refusedInAProtectedSharedFolder() {
        // This works in demo's own "Holiday" folder and not in a case folder, because it needs a
        // folder the server shares. The owner's session stays open beside the friend's, to set the
        // protection and to lift it at the end.
        const fs::path holiday = fs::path(fixture_->Root().toStdString()) / "demo" / "Holiday";
        MakeTree(holiday, {"f.txt", "full/", "full/in.txt"});
        const QStringList before = TreeOf(holiday);
        auto owner = SignIn("demo", "/home/demo");
        QVERIFY(owner);
        QCOMPARE(owner->SendSiteCommand("PROTECT", "Holiday").code, 200);
        ScriptedPrompts prompts;
        StorageSession friendSession(fixture_->RelayPort());
        // The friend signs in under the owner's account name with a password of the shared folder,
        // and the session must recognise this as a buddy account.
        QVERIFY(friendSession.Login("demo", "holiday-pass"));
        QVERIFY(friendSession.BuddyAccount());
        prompts.Answer(MessageResult::Yes);
        FileChanges changes(friendSession);

        // The folder is named first, but the refusal for the file is expected first, because files
        // are deleted before folders here too.
        changes.DeleteEntries({"full", "f.txt"});

        QCOMPARE(MessagesOf(prompts), ExpectedMessages({"confirmdeletesel:2", "delete_file_failed:f.txt",
                                                        "delete_folder_failed:full"},
                                                       QString()));
        // Each says why, in the server's words.
        const QStringList reasons = ReasonsOf(prompts);
        QCOMPARE(reasons.size(), 2);
        // 550 is the FTP reply for an action on a file or folder that was not carried out.
        // Checking the number alone leaves the server free in its wording.
        for (const QString &reason : reasons)
            QVERIFY2(reason.startsWith("550 "), qPrintable(reason));
        QCOMPARE(TreeOf(holiday), before);
        // Lifts the protection and removes the added entries, since "Holiday" is shared by the
        // whole run.
        QCOMPARE(owner->SendSiteCommand("UNPROTECT", "Holiday").code, 200);
        fs::remove_all(holiday / "full");
        fs::remove(holiday / "f.txt");
    }

    void deleteStatusTextsAndProgress() {
        const CaseFolder place = NewCase({"a.txt", "b.txt", "d1/", "d2/"});
        ScriptedPrompts prompts;
        auto session = SignIn("frank", place.remote);
        QVERIFY(session);
        ProgressWindow window(*session);
        prompts.Answer(MessageResult::Yes);
        FileChanges changes(*session);
        changes.DeleteEntries({"d2", "b.txt", "d1", "a.txt"});
        // After every entry its pass deleted: the files text runs into the number, the folders
        // text has a blank before it.
        const QString files = GetText("deletingfiles");
        const QString folders = GetText("deletingfolders") + ' ';
        const QString items = GetText("itemsremaining");
        // Four entries are selected. The texts count what is left over both passes: 3 and 2 after
        // the files, 1 and 0 after the folders. The progress counts what is done, from 1/4 to 4/4,
        // so the two add up to 4 at each step.
        QCOMPARE(window.DeleteTexts(), QStringList({files + "3" + items, files + "2" + items,
                                                    folders + "1" + items, folders + "0" + items}));
        QCOMPARE(window.progress, QStringList({"1/4", "2/4", "3/4", "4/4"}));
        QCOMPARE(TreeOf(place.root), QStringList({"outside.txt", "work/"}));
    }

    // A question about what to delete comes before any word that deleting has begun.
    void noDeleteTextWhileAsking_data() {
        // Neither folder nor file is refused here, so the number of texts equals the number of
        // entries deleted: one per entry after a Yes, none after a No.
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("answers");
        QTest::addColumn<int>("deleteTexts"); // after the questions
        QTest::newRow("one folder, Yes") << QStringList{"d"} << "Y" << 1;
        QTest::newRow("one folder, No") << QStringList{"d"} << "N" << 0;
        QTest::newRow("one file, No") << QStringList{"a.txt"} << "N" << 0;
        QTest::newRow("a file and a folder, Yes") << QStringList{"a.txt", "d"} << "Y" << 2;
    }
    void noDeleteTextWhileAsking() {
        QFETCH(QStringList, selected);
        QFETCH(QString, answers);
        QFETCH(int, deleteTexts);
        const CaseFolder place = NewCase({"a.txt", "d/"});
        StatusAtQuestionPrompts prompts;
        auto session = SignIn("frank", place.remote);
        QVERIFY(session);
        ProgressWindow window(*session);
        // The prompts exist before the session and the window after it, so they are linked here.
        // This must happen before DeleteEntries, or the noted status would be empty and the checks
        // below would pass without having looked at anything.
        prompts.window = &window;
        Script(prompts, answers);
        FileChanges changes(*session);
        changes.DeleteEntries(selected);
        QCOMPARE(prompts.statusAtQuestion.size(), 1);
        for (const QString &text : prompts.statusAtQuestion) {
            QVERIFY2(!text.startsWith(GetText("deletingfiles")), qPrintable(text));
            QVERIFY2(!text.startsWith(GetText("deletingfolders")), qPrintable(text));
        }
        QCOMPARE(window.DeleteTexts().size(), deleteTexts);
    }

    void escStopsTheDelete_data() {
        QTest::addColumn<QString>("escAtQuestion");
        QTest::addColumn<int>("escAtStatusText"); // 1 for the first text of the files pass; 0 never
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QStringList>("remaining");
        QTest::newRow("Esc while the selection is asked about")
            << "confirmdeletesel" << 0 << QStringList()
            << QStringList{"work/a.txt", "work/b.txt", "work/c.txt", "work/d/"};
        // The flag is set while the text for "a.txt" is being shown. That file is already gone,
        // but "b.txt" and "c.txt" must stay, and the folder pass must not begin.
        QTest::newRow("Esc after the first file") << QString() << 1 << QStringList{"DELE a.txt"}
                                                  << QStringList{"work/b.txt", "work/c.txt", "work/d/"};
    }
    void escStopsTheDelete() {
        QFETCH(QString, escAtQuestion);
        QFETCH(int, escAtStatusText);
        QFETCH(QStringList, requests);
        QFETCH(QStringList, remaining);
        const CaseFolder place = NewCase({"a.txt", "b.txt", "c.txt", "d/"});
        EscPrompts prompts;
        auto session = SignIn("frank", place.remote);
        QVERIFY(session);
        ProgressWindow window(*session);
        prompts.session = session.get();
        prompts.escAtQuestion = escAtQuestion;
        prompts.Answer(MessageResult::Yes);
        int deleteTexts = 0;
        // The hook runs inside the delete itself, because the signal is delivered directly within
        // the same thread. The cancel flag is therefore up before the next entry is tried. With
        // escAtStatusText 0 the counter, which is 1 at its first check, can't match.
        window.onStatus = [&](const QString &text) {
            if (text.startsWith(GetText("deletingfiles")) && ++deleteTexts == escAtStatusText)
                session->SetCancel(true);
        };
        FileChanges changes(*session);
        QSignalSpy commands(&SessionInternals::Ftp(*session), &TFtpClient::command);

        changes.DeleteEntries({"a.txt", "b.txt", "c.txt", "d"});

        QCOMPARE(ChangeRequests(commands, place.remote), requests);
        // The same number serves as the expected count. With 0 the Esc came at the question and no
        // text appears; with 1 the first file's text is also the last.
        QCOMPARE(window.DeleteTexts().size(), escAtStatusText); // and no folders pass
        remaining << "outside.txt"
                  << "work/";
        remaining.sort();
        QCOMPARE(TreeOf(place.root), remaining);
        QCOMPARE(MessagesOf(prompts), ExpectedMessages({"confirmdeletesel:4"}, place.shownFolder));
        // The flag is cleared and the folder listed again.
        QVERIFY(!session->Cancelled());
        QCOMPARE(session->CurrentFolder(), place.remote);
        // "a.txt" is listed again exactly when no request was expected for it. "b.txt" is there in
        // both rows, which shows that the folder is read again after a cancelled delete too.
        QCOMPARE(bool(session->Listing().FindEntry("a.txt")), requests.isEmpty());
        QVERIFY(session->Listing().FindEntry("b.txt"));
    }

    void sharedFolderSkipped_data() {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("requests");
        QTest::newRow("alone: not even asked")
            << QStringList{"_XyAQ23__9ui"} << QStringList() << QStringList();
        QTest::newRow("with a file: the file goes")
            << QStringList{"_XyAQ23__9ui", "victim.txt"} << QStringList{"confirmdeletesel:2"}
            << QStringList{"DELE victim.txt"};
    }
    void sharedFolderSkipped() {
        QFETCH(QStringList, selected);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, requests);
        const fs::path home = fs::path(fixture_->Root().toStdString()) / "demo";
        testsupport::WriteFile(home / "victim.txt", "to be deleted");
        const QStringList sharedBefore = TreeOf(home / "_XyAQ23__9ui");
        ScriptedPrompts prompts;
        auto session = SignIn("demo", "/home/demo");
        QVERIFY(session);
        QVERIFY(session->Listing().FindEntry("_XyAQ23__9ui"));
        // Two Yes answers are queued, more than either row should use. If the shared folder were
        // asked about, the answer would be Yes, and the checks on messages, requests and the
        // folder's content would show it.
        prompts.Answer(MessageResult::Yes);
        prompts.Answer(MessageResult::Yes);
        FileChanges changes(*session);
        QSignalSpy commands(&SessionInternals::Ftp(*session), &TFtpClient::command);

        changes.DeleteEntries(selected);

        QCOMPARE(MessagesOf(prompts), ExpectedMessages(messages, QString()));
        QCOMPARE(ChangeRequests(commands, "/home/demo"), requests);
        QVERIFY(fs::is_directory(home / "_XyAQ23__9ui"));
        QCOMPARE(TreeOf(home / "_XyAQ23__9ui"), sharedBefore);
        // The file is gone just in the row that expects a request; in the other row it was not
        // selected and must survive. It is removed afterwards, so the next row starts with its own
        // copy.
        QCOMPARE(fs::exists(home / "victim.txt"), requests.isEmpty());
        fs::remove(home / "victim.txt");
    }

    void rename_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("tree"); // a case folder for frank; the home folder for others
        QTest::addColumn<QStringList>("injected");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("shown"); // the default text of the question; empty: not asked
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QStringList>("present"); // on disk in the folder afterwards
        QTest::addColumn<QStringList>("absent");
        QTest::addColumn<QStringList>("messages"); // "key" or "key:second line" (the server's reason)

        const QStringList file{"a.txt"};
        const QString longName = QString(300, 'n') + ".txt";
        const QStringList inbox{"Inbox/"};
        QTest::newRow("ordinary file") << "frank" << file << QStringList() << "a.txt"
                                       << "b.txt"
                                       << "a.txt" << QStringList{"RNFR a.txt", "RNTO b.txt"}
                                       << QStringList{"b.txt"} << QStringList{"a.txt"} << QStringList();
        // The server knows the folder as "Inbox" while the user reads "Post box". Confirming the
        // text offered changes nothing, so no request is sent. Without this rule the folder would
        // really be renamed to its display text. Typing the server's own name, in the next row, is
        // no change either.
        QTest::newRow("to its own display name")
            << "frank" << inbox << QStringList() << "Inbox" << kInboxText << kInboxText << QStringList()
            << QStringList{"Inbox"} << QStringList{kInboxText} << QStringList();
        QTest::newRow("to the server's name") << "frank" << inbox << QStringList() << "Inbox"
                                              << "Inbox" << kInboxText << QStringList()
                                              << QStringList{"Inbox"} << QStringList() << QStringList();
        QTest::newRow("empty answer")
            << "frank" << file << QStringList() << "a.txt" << QString() << "a.txt" << QStringList()
            << QStringList{"a.txt"} << QStringList() << QStringList();
        QTest::newRow("question closed")
            << "frank" << file << QStringList() << "a.txt" << kCancel << "a.txt" << QStringList()
            << QStringList{"a.txt"} << QStringList() << QStringList();
        // An empty "shown" means that no question may come up. The answer is queued even so, and
        // "absent" names the places where the entry would land if the rename went ahead.
        QTest::newRow("parent entry") << "frank" << file << QStringList() << ".."
                                      << "up" << QString() << QStringList() << QStringList{"a.txt"}
                                      << QStringList{"up", "../up"} << QStringList();
        QTest::newRow("listed name reaching out")
            << "frank" << file << QStringList{"../outside.txt"} << "../outside.txt"
            << "taken.txt" << QString() << QStringList() << QStringList{"../outside.txt"}
            << QStringList{"taken.txt", "../taken.txt"} << QStringList();
        QTest::newRow("company folder")
            << "alice" << QStringList() << QStringList() << "A1"
            << "B1" << QString() << QStringList() << QStringList{"A1"} << QStringList{"B1"} << QStringList();
        QTest::newRow("account's shared folder")
            << "demo" << QStringList() << QStringList() << "_XyAQ23__9ui"
            << "Open" << QString() << QStringList() << QStringList{"_XyAQ23__9ui"} << QStringList{"Open"}
            << QStringList();
        // Not sent: the server would take the name for a path and move the entry elsewhere.
        QTest::newRow("a path as the new name")
            << "frank" << file << QStringList() << "a.txt"
            << "../escaped.txt"
            << "a.txt" << QStringList() << QStringList{"a.txt"} << QStringList{"../escaped.txt"}
            << QStringList{"newfolder.badname"};
        QTest::newRow("a slash in the new name") << "frank" << file << QStringList() << "a.txt"
                                                 << "sub/b.txt"
                                                 << "a.txt" << QStringList() << QStringList{"a.txt"}
                                                 << QStringList() << QStringList{"newfolder.badname"};
        // The server refuses a name longer than its file system takes: said, with its reason.
        QTest::newRow("refused by the server")
            << "frank" << file << QStringList() << "a.txt" << longName << "a.txt"
            << QStringList{"RNFR a.txt", "RNTO " + longName} << QStringList{"a.txt"} << QStringList()
            << QStringList{"rename_failed:550 Rename failed."};
    }

    void rename() {
        QFETCH(QString, user);
        QFETCH(QStringList, tree);
        QFETCH(QStringList, injected);
        QFETCH(QString, name);
        QFETCH(QString, answer);
        QFETCH(QString, shown);
        QFETCH(QStringList, requests);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        QFETCH(QStringList, messages);
        // Tests for demo and alice run in the home folder itself, because the shared and company
        // folders they need are there. Frank's rows replace both paths with a case folder.
        fs::path folder = fs::path(fixture_->Root().toStdString()) / user.toStdString();
        QString remote = "/home/" + user;
        if (user == "frank") {
            const CaseFolder place = NewCase(tree);
            folder = place.work;
            remote = place.remote;
        }
        ScriptedPrompts prompts;
        auto session = SignIn(user, remote);
        QVERIFY(session);
        Inject(*session, injected);
        // An empty answer is passed as a string and a closed question as std::nullopt, so the two
        // rows take different ways to the same result: nothing is renamed.
        prompts.AnswerText(answer == kCancel ? std::nullopt : std::optional<QString>(answer));
        FileChanges changes(*session);
        QSignalSpy commands(&SessionInternals::Ftp(*session), &TFtpClient::command);

        changes.RenameSelected(name);

        if (shown.isEmpty()) {
            QVERIFY(prompts.questions.isEmpty());
        } else {
            QCOMPARE(prompts.questions.size(), 1);
            QCOMPARE(prompts.questions[0].caption, GetText("renamecaption"));
            QCOMPARE(prompts.questions[0].prompt, GetText("renameprompt"));
            QCOMPARE(prompts.questions[0].initial, shown);
        }
        QCOMPARE(RefusalsOf(prompts), messages);
        // RefusalsOf keeps just the key and the reason, so the first line is compared here: it
        // must name the entry by its old name, "a.txt".
        if (!messages.isEmpty() && messages.first().startsWith("rename_failed"))
            QCOMPARE(prompts.messages.first().text.section("\r\n", 0, 0),
                     FormatMessage(GetMessageText("rename_failed"), "a.txt").section("\r\n", 0, 0));
        QCOMPARE(ChangeRequests(commands, remote), requests);
        for (const QString &entry : present)
            QVERIFY2(fs::exists(folder / entry.toStdString()), qPrintable(entry));
        for (const QString &entry : absent)
            QVERIFY2(!fs::exists(folder / entry.toStdString()), qPrintable(entry));
        // The first name in "present" has to be the one that is expected in the folder after the
        // requests: "b.txt" when the rename worked, "a.txt" when the server refused it. Keep that
        // order when adding rows.
        if (!requests.isEmpty())
            QVERIFY(session->Listing().FindEntry(present.first())); // listed again
        // The session must be free and both of its timers running again, also in the rows where
        // nothing was sent. A timer left stopped by an early return would show here.
        QVERIFY(!session->Busy());
        QVERIFY(SessionInternals::AliveTimer(*session).isActive());
        QVERIFY(SessionInternals::StatusTimer(*session).isActive());
    }

    // A rename asked for while another operation runs returns at once, without a wait of its
    // own, and starts once that operation has ended: the user's own, or the keep-alive's work,
    // which lets the session go before its last request and its end.
    void renameWaitsForTheRunningOperation_data() {
        QTest::addColumn<bool>("background");
        QTest::newRow("the user's operation") << false;
        QTest::newRow("the keep-alive's work") << true;
    }
    void renameWaitsForTheRunningOperation() {
        QFETCH(bool, background);
        const CaseFolder place = NewCase({"a.txt"});
        ScriptedPrompts prompts;
        auto session = SignIn("frank", place.remote);
        QVERIFY(session);
        prompts.AnswerText("b.txt");
        FileChanges changes(*session);
        // Held in an optional so that the test can choose the moment it ends. In the background
        // row it starts before the session is marked busy and lasts longer than the busy state.
        std::optional<StorageSession::BackgroundWork> work;
        if (background)
            work.emplace(*session);
        session->SetBusy(true);
        bool returned = false;
        bool returnedWhileBusy = false;
        bool askedWhileBusy = false;
        // Runs on the next pass of the event loop. Were RenameSelected to wait in a loop of its
        // own, this would fire inside the call, while "returned" is still false, and
        // returnedWhileBusy would stay false.
        QTimer::singleShot(0, session.get(), [&] {
            returnedWhileBusy = returned;
            askedWhileBusy = !prompts.questions.isEmpty();
            session->SetBusy(false);
            if (background) {
                // The session is no longer busy, but the background work has not ended. One
                // request and one pass of the event loop give the waiting rename the chance to
                // start too early; a question asked by then counts as asked while busy. After that
                // the work is ended.
                session->ReadFreeSpace();
                QCoreApplication::processEvents();
                askedWhileBusy = askedWhileBusy || !prompts.questions.isEmpty();
                work.reset();
            }
        });
        changes.RenameSelected("a.txt");
        returned = true;
        // QTRY_COMPARE keeps the event loop going while it waits, which the timer above and the
        // postponed rename both need.
        QTRY_COMPARE(TreeOf(place.work), QStringList{"b.txt"});
        QVERIFY(returnedWhileBusy);
        QVERIFY(!askedWhileBusy);
    }

    // The new folder's listing, due while another operation runs, comes on the first pass of
    // the event loop once that operation has ended.
    void newFolderListedOnceTheRunningOperationEnds() {
        const CaseFolder place = NewCase({"a.txt"});
        ScriptedPrompts prompts;
        auto session = SignIn("frank", place.remote);
        QVERIFY(session);
        prompts.AnswerText("Fresh");
        FileChanges changes(*session);
        QSignalSpy listed(&changes, &FileChanges::newFolderListed);
        // Returns with the folder made and its listing still to come. The session is marked busy
        // after this call, so it is the listing that meets a running operation and not the request
        // itself.
        changes.MakeNewDirectory();
        session->SetBusy(true); // another operation runs when the listing is due
        // Waits 100 ms longer than the delay, so the listing has come due and must have held back.
        // A single pass of the event loop after SetBusy(false) then has to be enough, without
        // another full delay.
        QTest::qWait(FileChanges::kNewFolderListingDelayMs + 100);
        QCOMPARE(listed.size(), 0);
        session->SetBusy(false);
        QCoreApplication::processEvents();
        QCOMPARE(listed.size(), 1);
        QVERIFY(session->Listing().FindEntry("Fresh"));
    }

    void newFolder_data() {
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("messages"); // as RefusalsOf gives them
        const QString longName(300, 'n');
        const QStringList refused{"newfolder_failed:550 Create directory operation failed."};
        QTest::newRow("new name") << QStringList{"a.txt"} << "Fresh" << QStringList{"MKD Fresh"}
                                  << QStringList{"Fresh/", "a.txt"} << QStringList();
        // The folder is there beforehand, so the server refuses the request. The tree must be
        // unchanged afterwards, and the message carries the server's reply.
        QTest::newRow("refused by the server") << QStringList{"Fresh/"} << "Fresh" << QStringList{"MKD Fresh"}
                                               << QStringList{"Fresh/"} << refused;
        QTest::newRow("a 300-character name")
            << QStringList{"a.txt"} << longName << QStringList{"MKD " + longName} << QStringList{"a.txt"}
            << refused;
        QTest::newRow("empty answer")
            << QStringList{"a.txt"} << QString() << QStringList() << QStringList{"a.txt"} << QStringList();
        QTest::newRow("question closed")
            << QStringList{"a.txt"} << kCancel << QStringList() << QStringList{"a.txt"} << QStringList();
        // Said why, not sent: the server would take it for a path.
        QTest::newRow("a slash in the name") << QStringList{"a.txt"} << "a/b" << QStringList()
                                             << QStringList{"a.txt"} << QStringList{"newfolder.badname"};
    }
    void newFolder() {
        QFETCH(QStringList, tree);
        QFETCH(QString, answer);
        QFETCH(QStringList, requests);
        QFETCH(QStringList, after);
        QFETCH(QStringList, messages);
        const CaseFolder place = NewCase(tree);
        ScriptedPrompts prompts;
        auto session = SignIn("frank", place.remote);
        QVERIFY(session);
        LogCapture log;
        prompts.AnswerText(answer == kCancel ? std::nullopt : std::optional<QString>(answer));
        FileChanges changes(*session);
        QSignalSpy commands(&SessionInternals::Ftp(*session), &TFtpClient::command);
        QSignalSpy listed(&changes, &FileChanges::newFolderListed);
        // True in the row where "Fresh" exists from the start. Comparing with it after the call
        // shows that the listing is left as it was until the delay has passed, whatever the server
        // answered.
        const bool wasListed = bool(session->Listing().FindEntry("Fresh"));

        changes.MakeNewDirectory();

        // The call returns with the server's answer in; the listing follows later.
        QElapsedTimer sinceAnswer;
        // Started after the call has returned, so it may miss a little of the delay. That is why
        // the check below allows the listing to come up to 100 ms early.
        sinceAnswer.start();
        QCOMPARE(prompts.questions.size(), 1);
        QCOMPARE(prompts.questions[0].caption, GetText("makenewdircaption"));
        QCOMPARE(prompts.questions[0].prompt, GetText("makenewdirprompt"));
        QCOMPARE(prompts.questions[0].initial, QString());
        QCOMPARE(ChangeRequests(commands, place.remote), requests);
        QCOMPARE(TreeOf(place.work), after);
        QCOMPARE(bool(session->Listing().FindEntry("Fresh")), wasListed);
        QCOMPARE(RefusalsOf(prompts), messages);
        if (!messages.isEmpty() && messages.first().startsWith("newfolder_failed")) {
            QVERIFY(prompts.messages.first().text.startsWith(
                FormatMessage(GetMessageText("newfolder_failed"), answer).section("\r\n", 0, 0)));
            QVERIFY(log.Contains("550 Create directory operation failed."));
        }
        // A listing follows a refused request as well as a successful one, so the rows with a
        // request wait for it. Rows that sent nothing skip the wait, which would otherwise run for
        // its full 30 seconds.
        if (!requests.isEmpty()) {
            QVERIFY(listed.wait(30000));
            QVERIFY2(sinceAnswer.elapsed() >= FileChanges::kNewFolderListingDelayMs - 100,
                     qPrintable(QString::number(sinceAnswer.elapsed())));
            QCOMPARE(bool(session->Listing().FindEntry("Fresh")), after.contains("Fresh/"));
        }
    }

    // Two questions, then the folder and its group; the group only for a folder that was made.
    void companyFolder_data() {
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("made") << QStringList{"a.txt"} << QStringList{"Team", "staff"}
                              << QStringList{"SITE CRCFF Team", "SITE CRCFG staff"}
                              << QStringList{"Team/", "a.txt"} << QStringList();
        QTest::newRow("name question closed") << QStringList{"a.txt"} << QStringList{kCancel} << QStringList()
                                              << QStringList{"a.txt"} << QStringList();
        // The first question has been answered by then, but nothing may be sent until the second
        // one is too. Closing it must not leave a folder without its group.
        QTest::newRow("group question closed") << QStringList{"a.txt"} << QStringList{"Team", kCancel}
                                               << QStringList() << QStringList{"a.txt"} << QStringList();
        QTest::newRow("a slash in the name") << QStringList{"a.txt"} << QStringList{"a/b"} << QStringList()
                                             << QStringList{"a.txt"} << QStringList{"newfolder.badname"};
        // A file called "Team" stands in the way of the folder. The first request fails, so the
        // one for the group is not sent, and the file stays.
        QTest::newRow("a file of that name")
            << QStringList{"Team"} << QStringList{"Team", "staff"} << QStringList{"SITE CRCFF Team"}
            << QStringList{"Team"} << QStringList{"companyfolderfailed:Team"};
    }
    void companyFolder() {
        QFETCH(QStringList, tree);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, requests);
        QFETCH(QStringList, after);
        QFETCH(QStringList, messages);
        const CaseFolder place = NewCase(tree);
        ScriptedPrompts prompts;
        auto session = SignIn("frank", place.remote);
        QVERIFY(session);
        for (const QString &answer : answers)
            prompts.AnswerText(answer == kCancel ? std::nullopt : std::optional<QString>(answer));
        QSignalSpy commands(&SessionInternals::Ftp(*session), &TFtpClient::command);

        CreateCompanyFolder(*session);

        // Both requests begin with "SITE CRC", which separates them from the commands that list
        // the folder. They are compared in full, because they carry the bare name and no path.
        QStringList sent;
        for (const QList<QVariant> &call : commands)
            if (call.at(0).toString().startsWith("SITE CRC"))
                sent << call.at(0).toString();
        QCOMPARE(sent, requests);
        QCOMPARE(TreeOf(place.work), after);
        // Each row lists exactly the answers that should be used, so their number is also the
        // number of questions. A closed first question or a name with a slash ends it after one;
        // the others reach the second.
        QCOMPARE(prompts.questions.size(), qMin(answers.size(), 2));
        QCOMPARE(prompts.questions[0].caption, GetText("askforfoldernametitle"));
        QCOMPARE(prompts.questions[0].prompt, GetText("askforfoldername"));
        QStringList shown;
        // The folder name is joined on from the row's own answers, so for this message the
        // comparison covers the key, not the name inside the text.
        for (const MessageRequest &message : prompts.messages)
            shown << (message.key == "companyfolderfailed" ? message.key + ':' + answers.first()
                                                           : message.key);
        QCOMPARE(shown, messages);
        // Listed again: the new folder shows as a company folder.
        QCOMPARE(session->Listing().IsCompanyFolder("Team"), messages.isEmpty() && !requests.isEmpty());
    }

    void singleRequests() {
        const CaseFolder place = NewCase({"a.txt", "b.txt", "sub/"});
        ScriptedPrompts prompts;
        auto session = SignIn("frank", place.remote);
        QVERIFY(session);
        FileChanges changes(*session);
        LogCapture log;

        // The path has a doubled slash and must still reach the file. The second attempt fails
        // because the file is gone, and the result is the one sign of it: these direct calls show
        // no message and ask nothing, as the checks at the end confirm.
        QVERIFY(changes.DeleteRemoteFile(place.remote + "//a.txt"));
        QVERIFY(!changes.DeleteRemoteFile(place.remote + "/a.txt")); // gone already
        QVERIFY(SessionInternals::AliveTimer(*session).isActive());
        // No file name may stay behind in the client's settings after the two deletes, the failed
        // one included.
        QVERIFY(SessionInternals::Ftp(*session).Settings().remoteFileName.isEmpty());

        const QString from = place.remote + "/b.txt";
        const QString to = place.remote + "/sub/moved.txt";
        // Takes two full paths, so the target may be in another folder and the rename becomes a
        // move. Repeating it fails, since "b.txt" is no longer at its old place.
        QVERIFY(changes.RenameEntry(from, to));
        QVERIFY(log.Contains("renaming from: " + from));
        QVERIFY(log.Contains("renaming to: " + to));
        QVERIFY(!changes.RenameEntry(from, to));

        QVERIFY(prompts.messages.isEmpty());
        QVERIFY(prompts.questions.isEmpty());
        QCOMPARE(TreeOf(place.work), QStringList({"sub/", "sub/moved.txt"}));
    }
    // A move onto a folder entry leaves a shared folder and names that would reach outside
    // the folder where they are, asks nothing when nothing is in the way, and lists the
    // folder again.
    void moveOntoAFolderSkipsWhatMustStay() {
        // Runs in demo's home because the shared folder it needs is there. The content of that
        // folder is noted first, to compare it after the move.
        const fs::path home = fs::path(fixture_->Root().toStdString()) / "demo";
        MakeTree(home, {"moved.txt", "MoveInto/"});
        const QStringList sharedBefore = TreeOf(home / "_XyAQ23__9ui");
        ScriptedPrompts prompts;
        auto session = SignIn("demo", "/home/demo");
        QVERIFY(session);
        FileChanges changes(*session);
        EntryMoves moves(*session, changes);
        QSignalSpy commands(&SessionInternals::Ftp(*session), &TFtpClient::command);
        QSignalSpy listed(session.get(), &StorageSession::listingFinished);

        // Of the five names just "moved.txt" may go. "MoveInto/../moved.txt" would lead to the
        // same file as a path, but it is no plain name of this folder. Had it been accepted, the
        // requests below would show another RNFR.
        moves.MoveOnto({"_XyAQ23__9ui", "..", "../outside.txt", "MoveInto/../moved.txt", "moved.txt"},
                       "MoveInto");

        QCOMPARE(ChangeRequests(commands, "/home/demo"),
                 QStringList({"RNFR moved.txt", "RNTO MoveInto/moved.txt"}));
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(TreeOf(home / "MoveInto"), QStringList{"moved.txt"});
        QCOMPARE(TreeOf(home / "_XyAQ23__9ui"), sharedBefore);
        // The spy was attached after signing in, so a listing it has seen belongs to the move.
        // "moved.txt" missing from the current folder confirms that the new listing was taken
        // over.
        QVERIFY(!listed.isEmpty());
        QVERIFY(!session->Listing().FindEntry("moved.txt"));
        // Takes the moved file away with the folder, which leaves demo's home as it was before the
        // test.
        fs::remove_all(home / "MoveInto");
    }
};

// Runs the tests on a QCoreApplication, so no display is needed; the event loop that timers and
// sockets rely on is still there. The moc file is included below because the class with Q_OBJECT
// is declared in this source and not in a header.
QTEST_GUILESS_MAIN(FileChangesTest)
#include "test_file_changes.moc"
