// Copy, cut and paste of remote entries and moves by dragging inside the list, through the
// real relay and the reference server; every case looks at the server's tree afterwards.
#include "core/files/client_engine.h"
#include "core/files/clipboard_lines.h"
#include "core/files/copy_list_file.h"
#include "core/files/cut_marks.h"
#include "core/files/file_changes.h"
#include "core/files/paste_done_channel.h"
#include "core/listing/entry_list_model.h"
#include "core/transfers/transfer_queue.h"
#include "core/util/message_box.h"
#include "core/util/process_services.h"
#include "core/util/tables.h"
#include "core/util/text_utils.h"
#include "gui/filepage/file_clipboard.h"
#include "gui/filepage/file_list_widget.h"
#include "gui/filepage/file_page.h"
#include "gui/filepage/file_page_operations.h"
#include "gui/filepage/list_drag.h"
#include "scripted_prompts.h"
#include "server_tree.h"
#include "session_internals.h"
#include "storage_fixture.h"

#include <QAbstractItemView>
#include <QAction>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

const QString kHome = QStringLiteral("/home/frank");

QStringList Requests(const QSignalSpy &spy, const QString &prefix) {
    QStringList lines;
    for (const QList<QVariant> &call : spy)
        if (call.at(0).toString().startsWith(prefix))
            lines << call.at(0).toString();
    return lines;
}

// One window's file page, signed in as frank, with its cache folder.
struct Window {
    explicit Window(int relayPort) : engine(relayPort), page(engine, nullptr) {
        page.SetCacheFolder(QString::fromStdString(cache.path().string()));
        page.resize(600, 400);
    }
    bool SignIn(const QString &user = "frank") { return engine.session.Login(user, user + "-pass"); }
    bool Go(const QString &folder) {
        const QString path = engine.session.HomeFolder() + '/' + folder;
        return engine.navigator.GoToFolder(path, false) && engine.session.CurrentFolder() == path;
    }
    void Select(const QStringList &names) {
        QAbstractItemView &view = page.List().CurrentView();
        const QStringList order = page.List().NamesInOrder();
        view.selectionModel()->clearSelection();
        for (const QString &name : names)
            view.selectionModel()->select(view.model()->index(int(order.indexOf(name)), 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    FilePageOperations &Ops() { return page.Operations(); }
    QSet<QString> CutNames() { return engine.session.Model().CutNames(); }

    testsupport::TempDir cache;
    ClientEngine engine;
    FilePage page;
};

QStringList ClipboardLines(const QString &format) {
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data ? DecodeClipboardLines(data->data(format)) : QStringList();
}

bool ClipboardEmpty() {
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return !data || data->formats().isEmpty();
}

} // namespace

class ClipboardPasteTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StorageFixture> fixture_;
    fs::path root_;
    std::unique_ptr<Window> carol_; // signed in as carol, whose account allows one session

    std::unique_ptr<Window> SignedIn() {
        auto window = std::make_unique<Window>(fixture_->RelayPort());
        return window->SignIn() ? std::move(window) : nullptr;
    }

private slots:
    void initTestCase() {
        fixture_ = StartStorageFixture();
        QVERIFY2(fixture_->Started(), qPrintable(fixture_->Error()));
        root_ = fixture_->Root().toStdString() + "/frank";
    }

    void init() { QGuiApplication::clipboard()->clear(); }
    void cleanupTestCase() { carol_.reset(); }

    // Two files and a folder copied from one folder and pasted into another: sorted lines
    // (three entries, one base) on the clipboard and in copy.dat, one CPFR per entry each
    // followed by a CPTO naming the paste folder, and the server holds the copies.
    void copyToAnotherFolderCopiesOnTheServer() {
        MakeTree(root_ / "Src", {"b.txt", "Alpha.txt", "c/", "c/inner.txt"});
        MakeTree(root_ / "Dst", {});
        auto window = SignedIn();
        QVERIFY(window);
        QVERIFY(window->Go("Src"));
        window->Select({"b.txt", "c", "Alpha.txt"});
        window->Ops().miCopyClick();
        const QStringList lines{kHome + "/Src/Alpha.txt=F", kHome + "/Src/b.txt=F", kHome + "/Src/c=D",
                                "basedir=" + kHome + "/Src"};
        QCOMPARE(ClipboardLines(kCopyMimeType), lines);
        QCOMPARE(QByteArray::fromStdString(testsupport::ReadFile(window->cache.path() / "copy.dat")),
                 EncodeClipboardLines(lines));

        QVERIFY(window->Go("Dst"));
        QSignalSpy commands(&SessionInternals::Ftp(window->engine.session), &TFtpClient::command);
        window->Ops().miPasteClick();
        QCOMPARE(Requests(commands, "SITE CP"),
                 QStringList({"SITE CPFR " + kHome + "/Src/Alpha.txt", "SITE CPTO " + kHome + "/Dst/",
                              "SITE CPFR " + kHome + "/Src/b.txt", "SITE CPTO " + kHome + "/Dst/",
                              "SITE CPFR " + kHome + "/Src/c", "SITE CPTO " + kHome + "/Dst/"}));
        QCOMPARE(TreeOf(root_ / "Dst"), QStringList({"Alpha.txt", "b.txt", "c/", "c/inner.txt"}));
        QCOMPARE(testsupport::ReadFile(root_ / "Dst" / "c" / "inner.txt"), "content of c/inner.txt");
        QCOMPARE(TreeOf(root_ / "Src"), QStringList({"Alpha.txt", "b.txt", "c/", "c/inner.txt"}));
        QVERIFY(ClipboardEmpty());                                 // a paste consumes the clipboard
        QVERIFY(window->page.List().NamesInOrder().contains("c")); // listed again
    }

    // Pasted into the folder it came from, a copy takes the first free "Copy of" name.
    void copyIntoItsOwnFolderNamesTheCopies() {
        MakeTree(root_ / "Same", {"plan.txt"});
        auto window = SignedIn();
        QVERIFY(window);
        QVERIFY(window->Go("Same"));
        for (int round = 0; round < 3; ++round) {
            window->Select({"plan.txt"});
            window->Ops().miCopyClick();
            window->Ops().miPasteClick();
        }
        QCOMPARE(TreeOf(root_ / "Same"), QStringList({"Copy (2) of plan.txt", "Copy (3) of plan.txt",
                                                      "Copy of plan.txt", "plan.txt"}));
        QCOMPARE(testsupport::ReadFile(root_ / "Same" / "Copy (3) of plan.txt"), "content of plan.txt");
    }

    // Esc takes the cut look away, but the clipboard still holds the cut: a paste in this
    // window moves the entries all the same.
    void cutEscThenPasteStillMoves() {
        MakeTree(root_ / "CutSrc", {"y.txt", "z/", "z/in.txt", "stay.txt"});
        MakeTree(root_ / "CutDst", {});
        auto window = SignedIn();
        QVERIFY(window);
        QVERIFY(window->Go("CutSrc"));
        window->Select({"y.txt", "z"});
        window->Ops().miCutClick();
        QCOMPARE(window->CutNames(), QSet<QString>({"y.txt", "z"}));
        // In list order (folders first), unsorted.
        QCOMPARE(
            ClipboardLines(kCutMimeType),
            QStringList({"basedir=" + kHome + "/CutSrc", kHome + "/CutSrc/z=F", kHome + "/CutSrc/y.txt=F"}));

        QTest::keyClick(&window->page.List().CurrentView(), Qt::Key_Escape);
        QVERIFY(window->CutNames().isEmpty());
        QVERIFY(window->Ops().Clipboard().Marks().IsEmpty());
        QCOMPARE(ClipboardLines(kCutMimeType).size(), 3);

        QVERIFY(window->Go("CutDst"));
        QSignalSpy commands(&SessionInternals::Ftp(window->engine.session), &TFtpClient::command);
        window->Ops().miPasteClick();
        QCOMPARE(Requests(commands, "RN"),
                 QStringList({"RNFR " + kHome + "/CutSrc/z", "RNTO " + kHome + "/CutDst/z",
                              "RNFR " + kHome + "/CutSrc/y.txt", "RNTO " + kHome + "/CutDst/y.txt"}));
        QCOMPARE(TreeOf(root_ / "CutDst"), QStringList({"y.txt", "z/", "z/in.txt"}));
        QCOMPARE(TreeOf(root_ / "CutSrc"), QStringList({"stay.txt"}));
        QVERIFY(ClipboardEmpty());
    }

    // A cut stays with the window that cut; a copy goes to every window, and the window
    // that pasted it tells the one that copied, which lists its folder again.
    void aCutIsOfferedOnlyByItsWindow() {
        MakeTree(root_ / "Two", {"w.txt"});
        MakeTree(root_ / "TwoDst", {});
        auto first = SignedIn();
        auto second = SignedIn();
        QVERIFY(first && second);
        QVERIFY(first->Go("Two"));
        QVERIFY(second->Go("TwoDst"));
        first->Select({"w.txt"});
        first->Ops().miCutClick();
        QVERIFY(first->Ops().Clipboard().PasteOffered());
        QVERIFY(!second->Ops().Clipboard().PasteOffered());
        second->Ops().MenuState();
        const QAction *paste = second->Ops().Menu().findChild<QAction *>("miPaste");
        QVERIFY(paste && !paste->isEnabled());
        second->Ops().miPasteClick();
        QCOMPARE(TreeOf(root_ / "Two"), QStringList({"w.txt"}));
        QCOMPARE(TreeOf(root_ / "TwoDst"), QStringList());

        first->Select({"w.txt"});
        first->Ops().miCopyClick();
        QVERIFY(second->Ops().Clipboard().PasteOffered());
        QSignalSpy firstListings(&first->engine.session, &StorageSession::listingFinished);
        second->Ops().miPasteClick();
        QCOMPARE(TreeOf(root_ / "TwoDst"), QStringList({"w.txt"}));
        QTRY_VERIFY(!firstListings.isEmpty());
    }

    // The target of a copy exists in another folder: the user decides.
    void copyOverAnExistingEntryAsks_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<std::string>("content");
        QTest::newRow("No keeps it") << int(MessageResult::No) << std::string("older text");
        QTest::newRow("Yes replaces it") << int(MessageResult::Yes) << std::string("content of r.txt");
    }
    void copyOverAnExistingEntryAsks() {
        QFETCH(int, answer);
        QFETCH(std::string, content);
        const std::string tag = QTest::currentDataTag()[0] == 'N' ? "No" : "Yes";
        MakeTree(root_ / ("Rep" + tag), {"r.txt"});
        fs::create_directories(root_ / ("RepDst" + tag));
        testsupport::WriteFile(root_ / ("RepDst" + tag) / "r.txt", "older text");
        ScriptedPrompts prompts;
        prompts.Answer(MessageResult(answer));
        auto window = SignedIn();
        QVERIFY(window);
        QVERIFY(window->Go(QString::fromStdString("Rep" + tag)));
        window->Select({"r.txt"});
        window->Ops().miCopyClick();
        QVERIFY(window->Go(QString::fromStdString("RepDst" + tag)));
        window->Ops().miPasteClick();
        QCOMPARE(prompts.Keys(), QStringList({"confirmreplace"}));
        QCOMPARE(testsupport::ReadFile(root_ / ("RepDst" + tag) / "r.txt"), content);
    }

    // Every way of putting an entry where one of that name is: a rename, a drag onto a
    // folder, a pasted cut, a pasted copy and pasted local files. The entry there, also an
    // empty one, and also one that appeared after the folder was listed, is only replaced
    // when the user says Yes to a question that names it and that Enter answers with No.
    void nothingReplacedWithoutAQuestion_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<std::string>("existing"); // the bytes of the entry in the way
        QTest::addColumn<int>("answer");
        QTest::addColumn<std::string>("replacement");
        const std::string moved = "content of x.txt";
        const std::pair<const char *, std::string> ways[] = {{"rename", "content of Dst/y.txt"},
                                                             {"drag", moved},
                                                             {"cut", moved},
                                                             {"copy", moved},
                                                             {"upload", "local x.txt"}};
        for (const auto &[way, replacement] : ways)
            for (const std::string existing : {"", "older text"})
                for (const MessageResult answer : {MessageResult::No, MessageResult::Yes})
                    QTest::addRow("%s over %s file, %s", way, existing.empty() ? "an empty" : "a",
                                  answer == MessageResult::Yes ? "Yes" : "No")
                        << QString(way) << existing << int(answer) << replacement;
    }
    void nothingReplacedWithoutAQuestion() {
        QFETCH(QString, way);
        QFETCH(std::string, existing);
        QFETCH(int, answer);
        QFETCH(std::string, replacement);
        static int cases = 0;
        const QString place = QString("Replace%1").arg(++cases);
        const fs::path folder = root_ / place.toStdString();
        MakeTree(folder, {"x.txt", "Dst/", "Dst/y.txt"});
        testsupport::TempDir local;
        testsupport::WriteFile(local / "x.txt", "local x.txt");
        ScriptedPrompts prompts;
        prompts.Answer(MessageResult(answer));
        auto window = SignedIn();
        QVERIFY(window);
        // Written once the folder is listed: the server is asked, not the shown list.
        const auto putExisting = [&] { testsupport::WriteFile(folder / "Dst" / "x.txt", existing); };
        if (way == "rename") {
            QVERIFY(window->Go(place + "/Dst"));
            putExisting();
            prompts.AnswerText("x.txt");
            window->Ops().Changes().RenameSelected("y.txt");
        } else if (way == "drag") {
            QVERIFY(window->Go(place));
            putExisting();
            window->engine.moves.MoveOnto({"x.txt"}, "Dst");
        } else if (way == "cut" || way == "copy") {
            QVERIFY(window->Go(place));
            window->Select({"x.txt"});
            way == "cut" ? window->Ops().miCutClick() : window->Ops().miCopyClick();
            QVERIFY(window->Go(place + "/Dst"));
            putExisting();
            window->Ops().miPasteClick();
        } else {
            auto *data = new QMimeData;
            data->setData(
                kUriListMimeType,
                QUrl::fromLocalFile(QString::fromStdString((local / "x.txt").string())).toEncoded());
            QGuiApplication::clipboard()->setMimeData(data);
            QVERIFY(window->Go(place + "/Dst"));
            putExisting();
            window->Ops().miPasteClick();
        }

        QCOMPARE(prompts.Keys(), QStringList{"confirmreplace"});
        // The entry that would be replaced, as the user reads its path; uploads name the file.
        const QString target = way == "upload" ? "x.txt" : place + "/Dst/x.txt";
        QCOMPARE(prompts.messages[0].text, FormatMessage(GetMessageText("confirmreplace"), target));
        QCOMPARE(prompts.messages[0].preferred, std::optional<MessageResult>(MessageResult::No));
        // An upload is a job of the transfer queue: its end is waited for.
        QTRY_VERIFY(!window->engine.transfers.Active());
        QCOMPARE(testsupport::ReadFile(folder / "Dst" / "x.txt"),
                 MessageResult(answer) == MessageResult::Yes ? replacement : existing);
    }

    // Entries dragged onto a folder entry of the same list move into it; dragged onto
    // "..", they move to the parent.
    void dragInsideTheListMoves() {
        MakeTree(root_ / "Drag", {"m1.txt", "m2/", "m2/deep.txt", "Sub/"});
        auto window = SignedIn();
        QVERIFY(window);
        QVERIFY(window->Go("Drag"));
        window->engine.moves.MoveOnto({"m1.txt", "m2"}, "Sub");
        QCOMPARE(TreeOf(root_ / "Drag"), QStringList({"Sub/", "Sub/m1.txt", "Sub/m2/", "Sub/m2/deep.txt"}));
        QVERIFY(!window->page.List().NamesInOrder().contains("m1.txt")); // listed again

        QVERIFY(window->Go("Drag/Sub"));
        window->engine.moves.MoveOnto({"m1.txt", "m2"}, "..");
        QCOMPARE(TreeOf(root_ / "Drag"), QStringList({"Sub/", "m1.txt", "m2/", "m2/deep.txt"}));
    }

    // Entries dragged from another window (which wrote their copy lines to copy.dat) and
    // dropped on a folder entry, on "..", or beside the entries: copied there on the server,
    // while the list stays on the folder it showed.
    void dropFromAnotherWindowPastesWhereItFell_data() {
        QTest::addColumn<QString>("folderEntry");
        QTest::addColumn<QString>("into"); // below the case's folder
        QTest::newRow("on a folder entry") << "Into"
                                           << "Shown/Into";
        QTest::newRow("on the parent") << ".."
                                       << "";
        QTest::newRow("beside the entries") << ""
                                            << "Shown";
    }
    void dropFromAnotherWindowPastesWhereItFell() {
        QFETCH(QString, folderEntry);
        QFETCH(QString, into);
        static int cases = 0;
        const QString place = QString("WindowDrop%1").arg(++cases);
        MakeTree(root_ / place.toStdString(), {"From/", "From/d.txt", "Shown/", "Shown/Into/"});
        auto first = SignedIn();
        auto second = SignedIn();
        QVERIFY(first && second);
        QVERIFY(first->Go(place + "/From"));
        QVERIFY(second->Go(place + "/Shown"));
        const QString owner = first->Ops().Clipboard().OwnName();
        first->Select({"d.txt"});
        first->Ops().Clipboard().Copy({"d.txt"});
        WriteCopyList(QString::fromStdString(second->cache.path().string()), ClipboardLines(kCopyMimeType));

        second->Ops().Clipboard().DropFromAnotherWindow(folderEntry, owner);

        const fs::path target = root_ / place.toStdString() / into.toStdString();
        QCOMPARE(testsupport::ReadFile(target / "d.txt"), "content of From/d.txt");
        QCOMPARE(second->engine.session.CurrentFolder(), kHome + '/' + place + "/Shown");
        QCOMPARE(second->page.List().NamesInOrder().contains("d.txt"), into == "Shown");
        QVERIFY(fs::exists(root_ / place.toStdString() / "From" / "d.txt"));
    }

    // A move (dragged or cut and pasted), a pasted copy and a drop from another window are
    // refused with a message while a transfer is queued or running on what they would change:
    // a moved entry, the folder it would go into, the folder a copy would go into. Nothing
    // on the server changes and the download stays whole; once the transfer has ended, the
    // same operation runs. Entries beside the transfer are free. Carol's account allows one
    // session, so her transfer connection is refused and the download waits to try again for
    // as long as the case needs.
    void movesAndPastesWaitForTheTransfers_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("transferred"); // the download, below the case's folder
        QTest::addColumn<bool>("refused");
        QTest::newRow("drag of a folder being downloaded") << "drag Busy"
                                                           << "Busy" << true;
        QTest::newRow("drag of a folder with a file being downloaded") << "drag Busy"
                                                                       << "Busy/b.txt" << true;
        QTest::newRow("drag into a folder being downloaded") << "drag x.txt"
                                                             << "Dst" << true;
        QTest::newRow("drag beside a download") << "drag x.txt"
                                                << "Busy" << false;
        QTest::newRow("cut of a folder with a file being downloaded") << "cut Busy"
                                                                      << "Busy/b.txt" << true;
        QTest::newRow("cut of a file being downloaded") << "cut x.txt"
                                                        << "x.txt" << true;
        QTest::newRow("cut into a folder being downloaded") << "cut x.txt"
                                                            << "Dst" << true;
        QTest::newRow("copy into a folder being downloaded") << "copy x.txt"
                                                             << "Dst" << true;
        QTest::newRow("copy over a file being downloaded") << "copy x.txt"
                                                           << "Dst/x.txt" << true;
        QTest::newRow("copy of a file being downloaded") << "copy x.txt"
                                                         << "x.txt" << false;
        QTest::newRow("drop into a folder being downloaded") << "drop x.txt"
                                                             << "Dst" << true;
        QTest::newRow("drop beside a download") << "drop x.txt"
                                                << "Busy" << false;
    }
    void movesAndPastesWaitForTheTransfers() {
        QFETCH(QString, way);
        QFETCH(QString, transferred);
        QFETCH(bool, refused);
        static int cases = 0;
        const QString place = QString("Guard%1").arg(++cases);
        const fs::path folder = fs::path(fixture_->Root().toStdString()) / "carol" / place.toStdString();
        MakeTree(folder, {"x.txt", "Busy/", "Busy/b.txt", "Dst/", "Dst/d.txt"});
        if (transferred == "Dst/x.txt")
            testsupport::WriteFile(folder / "Dst" / "x.txt", "older text");
        const QStringList before = TreeOf(folder);
        ScriptedPrompts prompts;
        // One window for every case: her one session is not given back at once when a window
        // closes.
        if (!carol_) {
            carol_ = std::make_unique<Window>(fixture_->RelayPort());
            QVERIFY(carol_->SignIn("carol"));
        }
        Window &window = *carol_;
        const QString home = window.engine.session.HomeFolder();
        TransferQueue &queue = window.engine.transfers;
        queue.SetRetryPauses({120000});
        testsupport::TempDir local;
        const QString localFolder = QString::fromStdString(local.path().string());
        const bool folderDownload = !transferred.contains('.');
        queue.Download(home + '/' + place + '/' + transferred, folderDownload, -1, localFolder,
                       LastPathPart(transferred));
        // Refused by the server, the transfer connection's sign-in is tried again much later.
        QTRY_VERIFY_WITH_TIMEOUT(queue.Records().size() == 1 &&
                                     queue.Records().first().state == TransferRecord::State::Resuming,
                                 20000);

        const QString entry = way.section(' ', 1);
        const auto operate = [&] {
            QVERIFY(window.Go(place));
            if (way.startsWith("drag")) {
                window.engine.moves.MoveOnto({entry}, "Dst");
                return;
            }
            window.Select({entry});
            if (way.startsWith("drop")) {
                window.Ops().Clipboard().Copy({entry});
                window.Ops().Clipboard().DropFromAnotherWindow("Dst", "another window");
                return;
            }
            way.startsWith("cut") ? window.Ops().miCutClick() : window.Ops().miCopyClick();
            QVERIFY(window.Go(place + "/Dst"));
            window.Ops().miPasteClick();
        };
        operate();
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(prompts.Keys(), refused ? QStringList{"transfer.entrybusy"} : QStringList{});
        if (refused) {
            QCOMPARE(prompts.messages[0].text,
                     FormatMessage(GetMessageText("transfer.entrybusy"), place + '/' + transferred));
            QCOMPARE(TreeOf(folder), before);
            if (transferred == "Dst/x.txt")
                QCOMPARE(testsupport::ReadFile(folder / "Dst" / "x.txt"), "older text");
        }
        QVERIFY(queue.Active());
        queue.CancelAll();
        QTRY_VERIFY_WITH_TIMEOUT(!queue.Active(), 20000);
        queue.ClearEnded();
        if (refused) {
            prompts.messages.clear();
            prompts.Answer(MessageResult::Yes); // the copy over Dst/x.txt asks first
            operate();
            QVERIFY(!prompts.Keys().contains("transfer.entrybusy"));
        }
        const bool moved = way.startsWith("drag") || way.startsWith("cut");
        QCOMPARE(fs::exists(folder / entry.toStdString()), !moved);
        if (entry == "x.txt")
            QCOMPARE(testsupport::ReadFile(folder / "Dst" / "x.txt"), "content of x.txt");
        else
            QCOMPARE(testsupport::ReadFile(folder / "Dst" / "Busy" / "b.txt"), "content of Busy/b.txt");
    }

    // Files copied in a file manager are uploaded into the current folder; the clipboard
    // is empty afterwards.
    void filesCopiedInAFileManagerAreUploaded_data() {
        QTest::addColumn<QStringList>("formats");
        QTest::newRow("uri list and copied files") << QStringList{kUriListMimeType, kCopiedFilesMimeType};
        QTest::newRow("copied files alone") << QStringList{kCopiedFilesMimeType};
    }
    void filesCopiedInAFileManagerAreUploaded() {
        QFETCH(QStringList, formats);
        testsupport::TempDir local;
        testsupport::WriteFile(local / "one.txt", "first local file");
        testsupport::WriteFile(local / "two words.txt", "second local file");
        const QString folder = "Up" + QString::number(formats.size());
        MakeTree(root_ / folder.toStdString(), {});
        auto window = SignedIn();
        QVERIFY(window);
        QVERIFY(window->Go(folder));
        QByteArray uris;
        for (const char *name : {"one.txt", "two words.txt"})
            uris += QUrl::fromLocalFile(QString::fromStdString((local / name).string())).toEncoded() + "\r\n";
        auto *data = new QMimeData;
        for (const QString &format : formats)
            data->setData(format,
                          format == kCopiedFilesMimeType ? "copy\n" + uris.replace("\r\n", "\n") : uris);
        QGuiApplication::clipboard()->setMimeData(data);
        QVERIFY(window->Ops().Clipboard().PasteOffered());
        window->Ops().miPasteClick();
        QTRY_COMPARE(TreeOf(root_ / folder.toStdString()), QStringList({"one.txt", "two words.txt"}));
        QTRY_VERIFY(!window->engine.transfers.Active());
        QCOMPARE(testsupport::ReadFile(root_ / folder.toStdString() / "two words.txt"), "second local file");
        QVERIFY(ClipboardEmpty());
        QVERIFY(!window->Ops().Clipboard().PasteOffered());
    }

    void pasteDoneNoticeReachesOnlyAListener() {
        PasteDoneChannel channel;
        QVERIFY(!channel.Name().isEmpty());
        QSignalSpy done(&channel, &PasteDoneChannel::pasteDone);
        QVERIFY(PasteDoneChannel::Notify(channel.Name()));
        QTRY_COMPARE(done.size(), 1);
        QVERIFY(!PasteDoneChannel::Notify(channel.Name() + "-gone"));
        QVERIFY(!PasteDoneChannel::Notify(QFileInfo(channel.Name()).path() + "/other-program"));
    }
};

QTEST_MAIN(ClipboardPasteTest)
#include "test_clipboard_paste.moc"
