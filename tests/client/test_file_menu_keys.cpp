// The file page's menu on a signed-in page of the real relay and reference server: what it
// shows for a selection, and the keys of items it never shows.
#include "core/files/client_engine.h"
#include "core/util/tables.h"
#include "gui/filepage/file_list_view.h"
#include "gui/filepage/file_list_widget.h"
#include "gui/filepage/file_page.h"
#include "gui/filepage/file_page_operations.h"
#include "scripted_prompts.h"
#include "storage_fixture.h"

#include <QAction>
#include <QListView>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>

namespace fs = std::filesystem;

class FileMenuKeysTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StorageFixture> fixture_;

    struct SignedInPage {
        explicit SignedInPage(int relayPort) : engine(relayPort), page(engine, nullptr) {
            page.resize(600, 400);
            page.show();
            page.activateWindow();
        }
        QAction &Item(const char *name) { return *page.Operations().Menu().findChild<QAction *>(name); }
        void Key(QKeyCombination keys) {
            page.List().ReportView().setFocus();
            QTest::keyClick(&page.List().ReportView(), keys.key(), keys.keyboardModifiers());
        }
        ClientEngine engine;
        FilePage page;
    };

private slots:
    void initTestCase() {
        fixture_ = StartStorageFixture();
        QVERIFY2(fixture_->Started(), qPrintable(fixture_->Error()));
        const fs::path home = fixture_->Root().toStdString() + "/frank";
        fs::create_directories(home / "Docs");
        testsupport::WriteFile(home / "song.mp3", "not really a song");
    }

    // Upload and company folder are never shown; their keys work until the menu first opens.
    // Sign-out is never shown either; its key always works.
    void hiddenItemsKeys() {
        SignedInPage signedIn(fixture_->RelayPort());
        QVERIFY(QTest::qWaitForWindowActive(&signedIn.page));
        QVERIFY(signedIn.engine.session.Login("frank", "frank-pass"));
        ScriptedPrompts prompts;
        QSignalSpy signOuts(&signedIn.page, &FilePage::logoutRequested);

        signedIn.Key(Qt::CTRL | Qt::Key_U);
        QCOMPARE(prompts.fileChoices, 1);
        signedIn.Key(Qt::CTRL | Qt::Key_F);
        QCOMPARE(prompts.questions.size(), 1);
        QCOMPARE(prompts.questions[0].caption, GetText("askforfoldernametitle"));

        signedIn.page.Operations().PopupMenu(signedIn.page.mapToGlobal(QPoint(20, 20)));
        QVERIFY(!signedIn.Item("miUpload").isVisible());
        QVERIFY(!signedIn.Item("miCompanyFolder").isVisible());
        QVERIFY(!signedIn.Item("miDisconnect").isVisible());
        signedIn.page.Operations().Menu().close();

        signedIn.Key(Qt::CTRL | Qt::Key_U);
        signedIn.Key(Qt::CTRL | Qt::Key_F);
        QCOMPARE(prompts.fileChoices, 1);
        QCOMPARE(prompts.questions.size(), 1);
        signedIn.Key(Qt::CTRL | Qt::Key_E);
        QCOMPARE(signOuts.size(), 1);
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
        QCOMPARE(chosen ? chosen->objectName() : QString(), defaultItem);
        QCOMPARE(signedIn.Item("miSharing").isVisible(), sharingShown);
        QVERIFY(signedIn.Item("miDelete").isVisible());
        signedIn.page.Operations().Menu().close();
    }
};

QTEST_MAIN(FileMenuKeysTest)
#include "test_file_menu_keys.moc"
