// Entries of the file list dragged out to another program, through the real relay and the
// reference server: the program's request for the files runs as transfer jobs while the
// window's session stays free, and it gets the files only when all of them arrived.
#include "core/files/client_engine.h"
#include "core/listing/folder_listing.h"
#include "core/transfers/transfer_queue.h"
#include "core/util/tables.h"
#include "gui/filepage/file_page.h"
#include "gui/filepage/file_page_operations.h"
#include "gui/filepage/list_drag.h"
#include "scripted_prompts.h"
#include "server_tree.h"
#include "session_internals.h"
#include "sparse_file.h"
#include "storage_fixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

QStringList Requests(const QSignalSpy &spy, const QString &prefix) {
    QStringList lines;
    for (const QList<QVariant> &call : spy)
        if (call.at(0).toString().startsWith(prefix))
            lines << call.at(0).toString();
    return lines;
}

QList<TransferRecord::State> States(const TransferQueue &queue) {
    QList<TransferRecord::State> states;
    for (const TransferRecord &record : queue.Records())
        states << record.state;
    return states;
}

// Runs `step` once, at the first progress the queue reports: inside the drop's wait.
void AtFirstProgress(TransferQueue &queue, std::function<void()> step) {
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(&queue, &TransferQueue::bytesMoved, &queue, [once, step] {
        QObject::disconnect(*once);
        step();
    });
}

// One window's file page, signed in as frank, with its cache folder.
struct Window {
    explicit Window(int relayPort) : engine(relayPort), page(engine, nullptr) {
        page.SetCacheFolder(QString::fromStdString(cache.path().string()));
    }
    bool Go(const QString &folder) {
        const QString path = engine.session.HomeFolder() + '/' + folder;
        return engine.navigator.GoToFolder(path, false) && engine.session.CurrentFolder() == path;
    }
    // What the drop's program asks for: the files of `names`.
    bool Provide(QStringList &names) { return page.Operations().Drag().ProvideFiles(names); }
    QString DropFolder() const { return engine.downloads.TemporaryDownloadFolder(); }

    testsupport::TempDir cache;
    ClientEngine engine;
    FilePage page;
};

} // namespace

class DragOutTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StorageFixture> fixture_;
    fs::path root_;

    std::unique_ptr<Window> SignedIn(const QString &folder) {
        auto window = std::make_unique<Window>(fixture_->RelayPort());
        if (!window->engine.session.Login("frank", "frank-pass") || !window->Go(folder))
            return nullptr;
        window->engine.transfers.SetRetryPauses({50, 50, 50});
        return window;
    }

private slots:
    void initTestCase() {
        fixture_ = StartStorageFixture();
        QVERIFY2(fixture_->Started(), qPrintable(fixture_->Error()));
        root_ = fixture_->Root().toStdString() + "/frank";
    }

    // A large file, a folder tree and a shared folder dragged out: the program waits for
    // them while they arrive as jobs of the transfer queue, and meanwhile the window's own
    // session lists another folder at once and fetches nothing. The program gets the paths
    // in a new folder of the cache folder, the shared folder under its server name, and the
    // transfer list shows the three finished.
    void fetchRunsAsTransfersBesideTheWindowsSession() {
        const qint64 size = 128ll << 20;
        SparseFile(QString::fromStdString((root_ / "Out" / "large.bin").string()), size);
        MakeTree(root_ / "Out", {"Tree/", "Tree/inner.txt", "_XyAQ23__9ui/", "_XyAQ23__9ui/note.txt"});
        MakeTree(root_ / "Other", {"x.txt"});
        auto window = SignedIn("Out");
        QVERIFY(window);
        TransferQueue &queue = window->engine.transfers;
        QSignalSpy windowRequests(&SessionInternals::Ftp(window->engine.session), &TFtpClient::command);

        bool listed = false;
        bool runningMeanwhile = false;
        qint64 listingMs = -1;
        AtFirstProgress(queue, [&] {
            QElapsedTimer took;
            took.start();
            listed = window->Go("Other") && window->engine.session.Listing().FindEntry("x.txt").has_value();
            listingMs = took.elapsed();
            runningMeanwhile = queue.Active();
        });
        QStringList names{"large.bin", "Tree", "_XyAQ23__9ui"};
        QVERIFY(window->Provide(names));

        QVERIFY2(listed, "the window's session could not list a folder while the drop waited");
        QVERIFY2(runningMeanwhile, "the fetch ended while the window's session listed");
        QVERIFY2(listingMs < 5000, qPrintable(QString::number(listingMs)));
        QCOMPARE(Requests(windowRequests, "RETR"), QStringList());
        const QString folder = window->DropFolder();
        QCOMPARE(names, QStringList({folder + "/large.bin", folder + "/Tree", folder + "/_XyAQ23__9ui"}));
        QCOMPARE(Digest(names[0]), Digest(QString::fromStdString((root_ / "Out" / "large.bin").string())));
        QCOMPARE(TreeOf(folder.toStdString()), QStringList({"Tree/", "Tree/inner.txt", "_XyAQ23__9ui/",
                                                            "_XyAQ23__9ui/note.txt", "large.bin"}));
        QCOMPARE(States(queue), QList<TransferRecord::State>(3, TransferRecord::State::Finished));
        fs::remove(root_ / "Out" / "large.bin");
        fs::remove_all(folder.toStdString());
    }

    // A drop whose files do not all arrive gives the program nothing: a file gone from the
    // server since the listing fails with the server's reason, said once the drop returned;
    // Esc while the program waits cancels the transfer and says nothing.
    void failedOrCancelledFetchGivesNothing_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("gone from the server")
            << "gone" << int(TransferRecord::State::Failed) << QStringList({"transferfailed.download.one"});
        QTest::newRow("Esc") << "Esc" << int(TransferRecord::State::Cancelled) << QStringList();
    }
    void failedOrCancelledFetchGivesNothing() {
        QFETCH(QString, how);
        QFETCH(int, state);
        QFETCH(QStringList, messages);
        SparseFile(QString::fromStdString((root_ / "Fail" / "large.bin").string()), 64ll << 20);
        MakeTree(root_ / "Fail", {"small.txt"});
        auto window = SignedIn("Fail");
        QVERIFY(window);
        ScriptedPrompts prompts;
        TransferQueue &queue = window->engine.transfers;
        QStringList names;
        if (how == "gone") {
            names = {"small.txt"};
            fs::remove(root_ / "Fail" / "small.txt");
        } else {
            names = {"large.bin"};
            AtFirstProgress(queue, [&] { QVERIFY(window->engine.navigator.Escape()); });
        }
        const QStringList asked = names;

        QVERIFY(!window->Provide(names));
        QCOMPARE(names, asked);
        const QString folder = window->DropFolder();
        QVERIFY2(!QFileInfo::exists(folder + '/' + asked[0]), qPrintable(folder));
        QCOMPARE(States(queue), QList<TransferRecord::State>({TransferRecord::State(state)}));
        QVERIFY(!window->engine.dragOut.Waiting());
        QTRY_COMPARE(prompts.Keys(), messages);
        QTest::qWait(50); // nothing more comes
        QCOMPARE(prompts.Keys(), messages);
        if (!messages.isEmpty())
            QVERIFY2(prompts.messages[0].text.contains("small.txt"), qPrintable(prompts.messages[0].text));
        fs::remove_all(root_ / "Fail");
    }
};

QTEST_MAIN(DragOutTest)
#include "test_drag_out.moc"
