// The file page's menu on a signed-in page of the real relay and reference server: what it
// shows for a selection, and the keys of its items, shown or not.
#include "core/files/client_engine.h"
#include "core/listing/entry_list_model.h"
#include "core/session/storage_session.h"
#include "core/util/tables.h"
#include "gui/filepage/file_list_view.h"
#include "gui/filepage/file_list_widget.h"
#include "gui/filepage/file_page.h"
#include "gui/filepage/file_page_operations.h"
#include "scripted_prompts.h"
#include "storage_fixture.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QItemSelectionModel>
#include <QListView>
#include <QMenu>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <filesystem>

namespace fs = std::filesystem;

// Drives a real file page with synthetic key presses and menu openings, then compares the prompts,
// listings, selection and downloaded files that come of them. One relay and server with one
// storage tree is started for the class and shared, so what a test changes there, such as adding
// the folder Fresh, stays for the tests after it. Each test builds its own SignedInPage, logs in,
// selects entries and then sends keys or opens the menu. That order matters: a selection can pick
// just the rows already listed, and a key needs the window to be active.
class FileMenuKeysTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StorageFixture> fixture_;

    // Building it shows the page but signs nobody in: the test logs in itself, or through
    // SignInForTransfers.
    struct SignedInPage {
        explicit SignedInPage(int relayPort) : engine(relayPort), page(engine, nullptr) {
            page.resize(600, 400);
            page.show();
            page.activateWindow();
        }
        // The name has to be the object name of an action below the menu, since findChild returns
        // null for an unknown one.
        QAction &Item(const char *name) { return *page.Operations().Menu().findChild<QAction *>(name); }
        // Replaces the selection by the rows with these names. A name that is not listed is passed
        // over silently, so a test that depends on the rows compares SelectedNames afterwards.
        void Select(const QStringList &names) {
            QAbstractItemView &view = page.List().ReportView();
            QItemSelection rows;
            for (int row = 0; row < view.model()->rowCount(); ++row) {
                const QModelIndex index = view.model()->index(row, 0);
                if (names.contains(index.data(EntryListModel::NameRole).toString()))
                    rows.select(index, index);
            }
            // The rows are applied in one call, so the old selection is replaced in a single step.
            // The Rows flag widens each index of column 0 to its whole row, and an empty set just
            // clears the selection.
            view.selectionModel()->select(rows,
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        // Into the list of the active window: a closed menu leaves no window active here.
        void Key(QKeyCombination keys) {
            // Activation is asynchronous, hence the wait. A comparison that fails in this helper
            // marks the test as failed but returns from Key alone; the test function goes on.
            if (QApplication::activeWindow() != &page) {
                page.activateWindow();
                QTRY_COMPARE(QApplication::activeWindow(), &page);
            }
            // Comes after the activation because QApplication::focusWidget reports the focus of
            // the active window; in an inactive one the comparison below would fail.
            page.List().ReportView().setFocus();
            QCOMPARE(QApplication::focusWidget(), &page.List().ReportView());
            QTest::keyClick(&page.List().ReportView(), keys.key(), keys.keyboardModifiers());
        }
        // Declared before the page, which is built on a reference to it: the engine is constructed
        // first and destroyed last.
        ClientEngine engine;
        FilePage page;
    };

    // Signs frank in on the page, with the cache folder of transfers under `downloads`.
    static bool SignInForTransfers(SignedInPage &signedIn, const QTemporaryDir &downloads) {
        // The window is awaited first, so a page that never becomes active returns false without a
        // login. Callers wrap the call in QVERIFY, which ends the test there.
        if (!QTest::qWaitForWindowActive(&signedIn.page) ||
            !signedIn.engine.session.Login("frank", "frank-pass"))
            return false;
        signedIn.page.Operations().SetCacheFolder(downloads.path() + "/cache");
        return true;
    }

private slots:
    // Runs once before the tests, and a failure here keeps them from running. The files are
    // written straight into frank's folder below the server's root before anybody logs in, so the
    // first listing already holds them.
    void initTestCase() {
        fixture_ = StartStorageFixture();
        QVERIFY2(fixture_->Started(), qPrintable(fixture_->Error()));
        const fs::path home = fixture_->Root().toStdString() + "/frank";
        fs::create_directories(home / "Docs");
        testsupport::WriteFile(home / "song.mp3", "not really a song");
        // Creates Tree and Outer on the way, which the files below need as parents. Each level
        // holds one file whose content differs from the others, so folderDownloadLeavesTheList can
        // tell a misplaced file from a right one.
        fs::create_directories(home / "Tree" / "Outer" / "Inner");
        testsupport::WriteFile(home / "Tree" / "top.txt", "top");
        testsupport::WriteFile(home / "Tree" / "Outer" / "outer.txt", "outer");
        testsupport::WriteFile(home / "Tree" / "Outer" / "Inner" / "inner.txt", "inner");
    }

    // Upload is an item of the menu; company folder and sign-out are never shown. Their keys
    // work before and after the menu has been opened.
    void keysWorkAfterTheMenuOpened() {
        SignedInPage signedIn(fixture_->RelayPort());
        QVERIFY(QTest::qWaitForWindowActive(&signedIn.page));
        QVERIFY(signedIn.engine.session.Login("frank", "frank-pass"));
        ScriptedPrompts prompts;
        QSignalSpy signOuts(&signedIn.page, &FilePage::logoutRequested);

        // Each round asks for a file once and for a folder name once, so both counts equal the
        // round number. A second opening that lost a key or bound it twice would leave them at 1
        // or 3 instead of 2.
        for (int opening = 1; opening <= 2; ++opening) {
            signedIn.page.Operations().PopupMenu(signedIn.page.mapToGlobal(QPoint(20, 20)));
            QVERIFY(signedIn.Item("miUpload").isVisible());
            QVERIFY(signedIn.Item("miUpload").isEnabled());
            QVERIFY(!signedIn.Item("miCompanyFolder").isVisible());
            QVERIFY(!signedIn.Item("miDisconnect").isVisible());
            // Closed before the keys are sent, because an open popup takes the keyboard input for
            // itself.
            signedIn.page.Operations().Menu().close();

            signedIn.Key(Qt::CTRL | Qt::Key_U);
            QCOMPARE(prompts.fileChoices, opening);
            signedIn.Key(Qt::CTRL | Qt::Key_F);
            QCOMPARE(prompts.questions.size(), opening);
            QCOMPARE(prompts.questions.last().caption, GetText("askforfoldernametitle"));
        }
        // The item and its key lead to the same prompt: two key presses plus this trigger make 3.
        signedIn.Item("miUpload").trigger();
        QCOMPARE(prompts.fileChoices, 3);
        signedIn.Key(Qt::CTRL | Qt::Key_E);
        QCOMPARE(signOuts.size(), 1);
    }

    // A key does what its item may do for the selection, and nothing while the item is off.
    void keysFollowTheirItems_data() {
        QTest::addColumn<QStringList>("selection");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("listings");
        QTest::addColumn<int>("questions");
        const QStringList one{"song.mp3"};
        // SelectedNames is compared as an ordered list, so the names stand in the order the page
        // returns them: Docs before song.mp3.
        const QStringList two{"Docs", "song.mp3"};
        QTest::newRow("F5, one entry: lists again") << one << int(Qt::Key_F5) << 1 << 0;
        QTest::newRow("F5, two entries: Refresh is off") << two << int(Qt::Key_F5) << 0 << 0;
        // No listing is expected although the key works: no answer is scripted for the name, so it
        // stays at the question.
        QTest::newRow("F7, one entry: asks for the name") << one << int(Qt::Key_F7) << 0 << 1;
        QTest::newRow("F7, two entries: New folder is off") << two << int(Qt::Key_F7) << 0 << 0;
        QTest::newRow("F2, two entries: Rename is off") << two << int(Qt::Key_F2) << 0 << 0;
    }
    void keysFollowTheirItems() {
        QFETCH(QStringList, selection);
        QFETCH(int, key);
        QFETCH(int, listings);
        QFETCH(int, questions);
        SignedInPage signedIn(fixture_->RelayPort());
        QVERIFY(QTest::qWaitForWindowActive(&signedIn.page));
        QVERIFY(signedIn.engine.session.Login("frank", "frank-pass"));
        ScriptedPrompts prompts;
        signedIn.Select(selection);
        QCOMPARE(signedIn.page.List().SelectedNames(), selection);
        // Created after the login and the selection, so that the listing of the login is not
        // counted.
        QSignalSpy listed(&signedIn.engine.session, &StorageSession::listingFinished);
        signedIn.Key(Qt::Key(key));
        // Compared without waiting: the listing that F5 starts has to be finished when the key
        // press returns.
        QCOMPARE(listed.size(), listings);
        QCOMPARE(prompts.questions.size(), questions);
    }

    // Ctrl+M mails the selected file, as the item that shows the key.
    void mailKey() {
        SignedInPage signedIn(fixture_->RelayPort());
        QVERIFY(QTest::qWaitForWindowActive(&signedIn.page));
        QVERIFY(signedIn.engine.session.Login("frank", "frank-pass"));
        ScriptedPrompts prompts;
        signedIn.page.List().SelectEntry("song.mp3");
        // Qt shows what follows the tab of an item's text in the shortcut column. The expected
        // text is computed because native key names differ between platforms.
        QVERIFY(signedIn.Item("miMailFilesTo")
                    .text()
                    .endsWith(QLatin1Char('\t') +
                              QKeySequence(Qt::CTRL | Qt::Key_M).toString(QKeySequence::NativeText)));
        QString dialogShown;
        QTimer closer;
        // The key press does not return while the modal dialog runs its own event loop, so the
        // timer has to be started before it. It fires inside that loop, notes the dialog's class
        // and closes it. With no dialog the name stays empty and the comparison fails.
        connect(&closer, &QTimer::timeout, [&] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                dialogShown = QString::fromLatin1(modal->metaObject()->className());
                modal->close();
            }
        });
        closer.start(20);
        signedIn.Key(Qt::CTRL | Qt::Key_M);
        QCOMPARE(dialogShown, QStringLiteral("TdlgMailLink"));
    }

    // The work of a key lists the folder again; the entries it worked on stay selected, and a
    // new folder is the one selected.
    void selectionAfterWork_data() {
        QTest::addColumn<QStringList>("selection");
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("selectedAfter");
        const QStringList two{"Docs", "song.mp3"};
        // toCombined packs modifiers and key into one int for the column; fromCombined takes them
        // apart again before the press.
        QTest::newRow("download") << two << QKeyCombination(Qt::CTRL | Qt::Key_D).toCombined() << two;
        QTest::newRow("cut") << two << QKeyCombination(Qt::CTRL | Qt::Key_X).toCombined() << two;
        QTest::newRow("new folder") << QStringList{"song.mp3"} << int(Qt::Key_F7) << QStringList{"Fresh"};
    }
    void selectionAfterWork() {
        QFETCH(QStringList, selection);
        QFETCH(int, key);
        QFETCH(QStringList, selectedAfter);
        // Declared before the page, so the page and its transfers are gone before the folder is
        // deleted.
        QTemporaryDir downloads;
        SignedInPage signedIn(fixture_->RelayPort());
        QVERIFY(SignInForTransfers(signedIn, downloads));
        ScriptedPrompts prompts;
        // Both answers are set for each row, though a row uses one at most: the folder for the
        // download, the text for the new folder's name.
        prompts.AnswerFolder(downloads.path());
        prompts.AnswerText("Fresh");
        signedIn.Select(selection);
        QSignalSpy listed(&signedIn.engine.session, &StorageSession::listingFinished);
        signedIn.Key(QKeyCombination::fromCombined(key));
        // A download is a job of the transfer queue: the list is not read again for it.
        const TransferQueue &transfers = signedIn.engine.transfers;
        // The queue is also idle before the job has been added, so an idle queue alone would end
        // the wait too early; a record has to exist as well.
        if (key == QKeyCombination(Qt::CTRL | Qt::Key_D).toCombined())
            QTRY_VERIFY(!transfers.Records().isEmpty() && !transfers.Active());
        else
            QTRY_VERIFY(listed.size() >= 1);
        // Retried because the selection may be restored a moment after the listing has finished.
        QTRY_COMPARE(signedIn.page.List().SelectedNames(), selectedAfter);
    }

    // Ctrl+D on a folder walks its tree beside the list: the list never holds an entry of the
    // tree nor the path label a folder of it, the whole tree arrives, and the folder stays
    // selected.
    void folderDownloadLeavesTheList() {
        QTemporaryDir downloads;
        SignedInPage signedIn(fixture_->RelayPort());
        QVERIFY(SignInForTransfers(signedIn, downloads));
        ScriptedPrompts prompts;
        prompts.AnswerFolder(downloads.path());
        const EntryListModel &model = signedIn.engine.session.Model();
        QSet<QString> held; // every name the list held at any moment of the download
        // Context of the two connections below. It is declared after `held` and so destroyed
        // before it, which cuts the connections before the lambda could write into a set that is
        // gone.
        QObject sampling;
        const auto sample = [&] {
            for (int row = 0; row < model.rowCount(); ++row)
                held << model.index(row, 0).data(EntryListModel::NameRole).toString();
        };
        // Rows can arrive one batch at a time or by replacing the whole model, so both signals
        // take a sample of the full list.
        connect(&model, &QAbstractItemModel::rowsInserted, &sampling, sample);
        connect(&model, &QAbstractItemModel::modelReset, &sampling, sample);
        QSignalSpy labels(&signedIn.engine.session, &StorageSession::pathLabel);
        signedIn.Select({"Tree"});
        // Takes the rows listed before the download, since an undisturbed list emits no signal to
        // sample on.
        sample();
        signedIn.Key(Qt::CTRL | Qt::Key_D);
        const TransferQueue &transfers = signedIn.engine.transfers;
        QTRY_VERIFY(!transfers.Records().isEmpty() && !transfers.Active());
        // The wait above also ends for a job that failed, so its state is compared too.
        QCOMPARE(transfers.Records().first().state, TransferRecord::State::Finished);
        QTRY_COMPARE(signedIn.page.List().SelectedNames(), QStringList{"Tree"});

        // The checks that follow look for absent names and would pass on an empty set; this shows
        // that sampling worked.
        QVERIFY(!held.isEmpty());
        for (const QString &inside : QStringList{"top.txt", "Outer", "outer.txt", "Inner", "inner.txt"})
            QVERIFY2(!held.contains(inside), qPrintable(inside));
        QCOMPARE(signedIn.engine.session.Listing().RemoteFolder(), signedIn.engine.session.HomeFolder());
        // as_const keeps the loop from detaching the spy's list. The label is the signal's first
        // argument.
        for (const QList<QVariant> &label : std::as_const(labels))
            QVERIFY2(
                !QStringList({"Tree", "Tree/Outer", "Tree/Outer/Inner"}).contains(label.at(0).toString()),
                qPrintable(label.at(0).toString()));
        const QString tree = downloads.path() + "/Tree";
        const QList<std::pair<QString, QByteArray>> arrived{{tree + "/top.txt", "top"},
                                                            {tree + "/Outer/outer.txt", "outer"},
                                                            {tree + "/Outer/Inner/inner.txt", "inner"}};
        for (const auto &[path, content] : arrived) {
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            QCOMPARE(file.readAll(), content);
        }
    }

    // The rules reach the items: the default item and the shown ones follow the selection
    // (an mp3 file's default is playing it, an item of the player).
    void itemsFollowTheSelection_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("defaultItem");
        QTest::addColumn<bool>("sharingShown");
        QTest::newRow("a folder") << "Docs"
                                  << "miOpen" << true;
        QTest::newRow("an mp3 file") << "song.mp3"
                                     << "miStream" << false;
    }
    void itemsFollowTheSelection() {
        QFETCH(QString, entry);
        QFETCH(QString, defaultItem);
        QFETCH(bool, sharingShown);
        SignedInPage signedIn(fixture_->RelayPort());
        QVERIFY(signedIn.engine.session.Login("frank", "frank-pass"));
        signedIn.page.List().SelectEntry(entry);
        QCOMPARE(signedIn.page.List().SelectedNames(), QStringList{entry});

        signedIn.page.Operations().PopupMenu(signedIn.page.mapToGlobal(QPoint(20, 20)));
        const QAction *chosen = signedIn.page.Operations().Menu().defaultAction();
        // A menu without a default item gives an empty name here, so the row fails with a readable
        // difference instead of a null access.
        QCOMPARE(chosen ? chosen->objectName() : QString(), defaultItem);
        QCOMPARE(signedIn.Item("miSharing").isVisible(), sharingShown);
        QVERIFY(signedIn.Item("miDelete").isVisible());
        signedIn.page.Operations().Menu().close();
    }
};

QTEST_MAIN(FileMenuKeysTest)
#include "test_file_menu_keys.moc"
