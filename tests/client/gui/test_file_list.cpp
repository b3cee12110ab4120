// The file list and its navigation through the real relay and the reference server.
#include "core/files/file_navigator.h"
#include "core/files/file_opener.h"
#include "core/listing/entry_list_model.h"
#include "core/player/player_link.h"
#include "core/session/storage_session.h"
#include "core/util/process_services.h"
#include "core/util/tables.h"
#include "gui/filepage/file_list_view.h"
#include "gui/filepage/file_list_widget.h"
#include "scripted_prompts.h"
#include "session_internals.h"
#include "session_recorder.h"
#include "storage_fixture.h"

#include <QDateTime>
#include <QHeaderView>
#include <QListView>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <utime.h>

namespace fs = std::filesystem;

namespace {

// Stands in for the media player. Each play request is logged as "folder|name", so a test compares
// one string to see both arguments; playlists are ignored and the player always counts as hidden.
struct RecordingPlayer : PlayerLink {
    void PlayRemoteFile(const QString &name, const QString &folder) override {
        played << folder + "|" + name;
    }
    void BuildPlaylist(const QList<SelectedEntry> &, bool) override {}
    bool PlayerShown() const override { return false; }
    QStringList played;
};

// Logs each open request as "name|lockName" instead of fetching anything. Both parts are kept
// because the lock name is a separate argument from the file name.
struct RecordingOpener : FileOpener {
    void OpenRemoteFile(const QString &name, const QString &lockName) override {
        opened << name + "|" + lockName;
    }
    QStringList opened;
};

// One signed-in file page of the account frank.
struct FilePage {
    // The navigator and the list take the session by reference, so the session has to be declared
    // above them: members are built in declaration order, whatever the initializer list says.
    // Player and opener are handed over as plain pointers in the body, when every member exists.
    explicit FilePage(int relayPort)
        : session(relayPort), navigator(session),
          list(session, navigator, qEnvironmentVariable("QUORIX_SOURCE_DIR") + "/data/z2/skin") {
        navigator.SetPlayerLink(&player);
        navigator.SetFileOpener(&opener);
        list.resize(600, 400);
    }
    bool SignIn() { return session.Login("frank", "frank-pass"); }

    // Maps a file name to its row in the sorted proxy, first column. NamesInOrder follows the
    // shown order, so the position in it is the proxy row. The match is case-sensitive, and an
    // unknown name gives an invalid index, which tests can check with isValid().
    QModelIndex Row(const QString &name) {
        const int row = int(list.NamesInOrder().indexOf(name));
        return row < 0 ? QModelIndex() : list.Proxy().index(row, 0);
    }
    ScriptedPrompts prompts;
    StorageSession session;
    SessionRecorder window{session};
    FileNavigator navigator;
    FileListWidget list;
    RecordingPlayer player;
    RecordingOpener opener;
};

// Modified on 15 June of `year`, noon UTC.
void SetYear(const fs::path &path, int year) {
    // Noon UTC keeps the calendar day the same in nearly every local time zone, so the date does
    // not shift with the machine's settings.
    const time_t when = QDateTime(QDate(year, 6, 15), QTime(12, 0), Qt::UTC).toSecsSinceEpoch();
    const utimbuf times{when, when};
    utime(path.c_str(), &times);
}

void Touch(const fs::path &file, std::size_t size, int year) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file. Only then may SetYear run, since a later write would replace the modification time
    // with the present one.
    std::ofstream(file, std::ios::binary) << std::string(size, 'x');
    SetYear(file, year);
}

// The date is set after the folder is created. Adding an entry inside the folder later would
// change its modification time again, so folders dated this way stay empty.
void Folder(const fs::path &folder, int year) {
    fs::create_directories(folder);
    SetYear(folder, year);
}

} // namespace

class FileListTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StorageFixture> fixture_;
    QString home_ = "/home/frank";

    // Builds a fresh page for each test and signs it in. A failed login gives null, so callers
    // verify the pointer before using it.
    std::unique_ptr<FilePage> SignedInPage() {
        auto page = std::make_unique<FilePage>(fixture_->RelayPort());
        if (!page->SignIn())
            return nullptr;
        return page;
    }

private slots:
    void initTestCase() {
        fixture_ = StartStorageFixture();
        QVERIFY2(fixture_->Started(), qPrintable(fixture_->Error()));
        const fs::path home = fixture_->Root().toStdString() + "/frank";
        fs::create_directories(home / "Sub");
        // Sizes and years are chosen so the three columns order the files differently: by name
        // Alpha, mid, zeta; by date zeta (2001), mid (2010), Alpha (2020); by size mid (100),
        // Alpha (200), zeta (300). A sort on the wrong column therefore shows up.
        Touch(home / "Sub" / "zeta.txt", 300, 2001);
        Touch(home / "Sub" / "mid.txt", 100, 2010);
        Touch(home / "Sub" / "Alpha.txt", 200, 2020);
        Folder(home / "Sub" / "beta", 2015);
        Folder(home / "Sub" / "Gamma", 2005);
        // Two names in capitals and one in small letters: opening and playing must ignore the case
        // of the extension, while the thumbnail request must not.
        Touch(home / "LOUD.MP3", 10, 2020);
        Touch(home / "PHOTO.JPG", 10, 2020);
        Touch(home / "small.jpg", 10, 2020);
        // There is deliberately no W2 below W1, and R holds a folder of its own name; the folder
        // walk tests depend on both.
        fs::create_directories(home / "W1" / "W3");
        fs::create_directories(home / "R" / "R");
    }

    // Signing in alone already produces the home listing, so no navigation is needed before
    // checking the focus and the column header.
    void listingFocusesTheFirstItem() {
        auto page = SignedInPage();
        QVERIFY(page);
        QVERIFY(page->list.ReportView().isEnabled());
        QCOMPARE(page->list.CurrentView().currentIndex().row(), 0);
        QVERIFY(page->list.SelectedNames().isEmpty()); // focused, not selected
        QCOMPARE(page->list.ReportView().model()->headerData(1, Qt::Horizontal).toString(),
                 GetText("filedatecol"));
    }

    void dateHeaderClickedTwice() {
        auto page = SignedInPage();
        QVERIFY(page);
        page->navigator.GoToFolder("Sub", false);
        QCOMPARE(page->session.CurrentFolder(), home_ + "/Sub");
        QCOMPARE(page->list.NamesInOrder(),
                 QStringList({"..", "beta", "Gamma", "Alpha.txt", "mid.txt", "zeta.txt"}));
        page->list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page->list));
        QHeaderView *header = page->list.ReportView().header();
        // The section position is in viewport coordinates, as the click needs. Ten pixels inward
        // keeps the press off the section's edge, where it could start a resize instead of a sort.
        const QPoint onDate(header->sectionViewportPosition(EntryListModel::DateColumn) + 10,
                            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onDate);
        QCOMPARE(page->list.SortColumn(), int(EntryListModel::DateColumn));
        QCOMPARE(page->list.SortOrder(), Qt::AscendingOrder);
        // Dates order the entries only within their group: zeta.txt (2001) is older than Gamma
        // (2005), yet stays below both folders, and ".." stays on top.
        QCOMPARE(page->list.NamesInOrder(),
                 QStringList({"..", "Gamma", "beta", "zeta.txt", "mid.txt", "Alpha.txt"}));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onDate);
        QCOMPARE(page->list.SortOrder(), Qt::DescendingOrder);
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        // Newest first gives beta (2015), Gamma (2005), then Alpha (2020), mid (2010), zeta
        // (2001). This happens to equal the name order the folder opened with, so the checks on
        // the sort order above are what tell the two apart.
        QCOMPARE(page->list.NamesInOrder(),
                 QStringList({"..", "beta", "Gamma", "Alpha.txt", "mid.txt", "zeta.txt"}));
        // Another column keeps the direction; the next listing keeps the order.
        page->list.SortByColumn(EntryListModel::SizeColumn);
        QCOMPARE(page->list.SortOrder(), Qt::DescendingOrder);
        page->navigator.ActionRefreshDir();
        QCOMPARE(page->list.SortColumn(), int(EntryListModel::SizeColumn));
        // Skipping three rows passes over ".." and the two folders, whose sizes are not under
        // test. The files then follow by falling size: 300, 200, 100.
        QCOMPARE(page->list.NamesInOrder().mid(3), QStringList({"zeta.txt", "Alpha.txt", "mid.txt"}));
    }

    // Crosses the three columns with both directions, giving six rows named like "column 1 down".
    void foldersAboveFilesInBothOrders_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<Qt::SortOrder>("order");
        for (int column : {0, 1, 2})
            for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder})
                QTest::addRow("column %d %s", column, order == Qt::AscendingOrder ? "up" : "down")
                    << column << order;
    }
    void foldersAboveFilesInBothOrders() {
        QFETCH(int, column);
        QFETCH(Qt::SortOrder, order);
        auto page = SignedInPage();
        QVERIFY(page);
        page->navigator.GoToFolder("Sub", false);
        // Sorts the proxy directly, without the header or SortByColumn, so the grouping is shown
        // to belong to the proxy itself.
        page->list.Proxy().sort(column, order);
        const QStringList names = page->list.NamesInOrder();
        QCOMPARE(names.size(), 6);
        QCOMPARE(names.first(), QString(".."));
        for (int row = 1; row < names.size(); ++row) {
            const bool folder = page->list.EntryAt(page->list.Proxy().index(row, 0))->IsFolder();
            // Sub holds two folders and three files: after ".." at row 0, rows 1 and 2 must be
            // folders and rows 3 to 5 files, whatever the column or direction.
            QCOMPARE(folder, row <= 2);
        }
    }

    // A download or an open clears the folder operand of the FTP component: at home the
    // keys still know where they are.
    void backspaceAtHomeDoesNothing_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("afterDownload");
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << int(Qt::NoModifier) << false;
        QTest::newRow("Backspace after a download") << int(Qt::Key_Backspace) << int(Qt::NoModifier) << true;
        QTest::newRow("Ctrl+Home after a download") << int(Qt::Key_Home) << int(Qt::ControlModifier) << true;
    }
    void backspaceAtHomeDoesNothing() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, afterDownload);
        auto page = SignedInPage();
        QVERIFY(page);
        // Puts the session in the state a download leaves behind, without running one.
        if (afterDownload)
            page->session.ClearRequestFolder();
        // The spy starts after signing in, so any command it holds was caused by the key press.
        QSignalSpy commands(&SessionInternals::Ftp(page->session), &TFtpClient::command);
        QTest::keyClick(&page->list.ReportView(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // value() yields an empty default where at() would fail on an empty list, so the message
        // can be built even when no command was sent.
        QVERIFY2(commands.isEmpty(), qPrintable(commands.value(0).value(0).toString()));
        QCOMPARE(page->session.CurrentFolder(), home_);
    }

    // The end column is relative to the home folder, so an empty string means home itself.
    void keysMoveBetweenFolders_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("current"); // the entry the keyboard is on afterwards, if it matters
        QTest::newRow("Backspace goes up, onto the folder left")
            << "W1/W3" << int(Qt::Key_Backspace) << int(Qt::NoModifier) << "/W1"
            << "W3";
        QTest::newRow("Ctrl+Home goes home")
            << "W1/W3" << int(Qt::Key_Home) << int(Qt::ControlModifier) << "" << QString();
        QTest::newRow("Home alone stays")
            << "W1/W3" << int(Qt::Key_Home) << int(Qt::NoModifier) << "/W1/W3" << QString();
        QTest::newRow("F5 lists again")
            << "W1" << int(Qt::Key_F5) << int(Qt::NoModifier) << "/W1" << QString();
    }
    void keysMoveBetweenFolders() {
        QFETCH(QString, start);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, end);
        QFETCH(QString, current);
        auto page = SignedInPage();
        QVERIFY(page);
        page->navigator.GoToFolder(start, false);
        // Created after the walk to the start folder, so only listings caused by the key are
        // counted.
        QSignalSpy listings(&page->session, &StorageSession::listingFinished);
        QTest::keyClick(&page->list.ReportView(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(page->session.CurrentFolder(), home_ + end);
        // The session's folder and the folder of the shown listing are checked apart, because a
        // quiet walk can change the first without the second.
        QCOMPARE(page->session.Listing().RemoteFolder(), home_ + end);
        // Home without Ctrl is the list's own cursor key and must not list. Each of the other rows
        // lists exactly once, F5 included, although it stays in the same folder.
        QCOMPARE(listings.size(), modifiers == Qt::NoModifier && key == Qt::Key_Home ? 0 : 1);
        // The parent entry is present in every folder below home and absent at home, where there
        // is nothing to go up to.
        QCOMPARE(bool(page->session.Listing().FindEntry("..")), !end.isEmpty());
        if (!current.isEmpty()) {
            const QAbstractItemView &view = page->list.ReportView();
            QCOMPARE(view.currentIndex().data(EntryListModel::NameRole).toString(), current);
            QCOMPARE(page->list.SelectedNames(), QStringList{current});
        }
    }

    void doubleClickActivates_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("played");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QString>("folderAfter");
        QTest::newRow("MP3 in capitals plays")
            << "LOUD.MP3" << QStringList{"/home/frank|LOUD.MP3"} << QStringList{} << "/home/frank";
        QTest::newRow("JPG in capitals opens")
            << "PHOTO.JPG" << QStringList{} << QStringList{"PHOTO.JPG|PHOTO.JPG"} << "/home/frank";
        QTest::newRow("folder is entered") << "Sub" << QStringList{} << QStringList{} << "/home/frank/Sub";
    }
    void doubleClickActivates() {
        QFETCH(QString, name);
        QFETCH(QStringList, played);
        QFETCH(QStringList, opened);
        QFETCH(QString, folderAfter);
        auto page = SignedInPage();
        QVERIFY(page);
        page->list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page->list));
        const QModelIndex row = page->Row(name);
        QVERIFY(row.isValid());
        const QPoint centre = page->list.ReportView().visualRect(row).center();
        // Confirms that the point really hits the wanted row before clicking, so a layout problem
        // fails here and not as a puzzling wrong activation.
        QVERIFY(page->list.ReportView().indexAt(centre) ==
                page->list.ReportView().model()->index(row.row(), 0));
        QTest::mouseClick(page->list.ReportView().viewport(), Qt::LeftButton, {}, centre);
        // The single click comes first, as it does with a real mouse. The expected lists hold at
        // most one entry, so click and double click together must activate the item just once.
        QTest::mouseDClick(page->list.ReportView().viewport(), Qt::LeftButton, {}, centre);
        QCOMPARE(page->player.played, played);
        QCOMPARE(page->opener.opened, opened);
        QCOMPARE(page->session.CurrentFolder(), folderAfter);
    }

    void enterActivatesTheFocusedItem() {
        auto page = SignedInPage();
        QVERIFY(page);
        // Moves the keyboard position without a mouse, so Return has to act on the current item.
        page->list.ReportView().setCurrentIndex(page->Row("W1"));
        QTest::keyClick(&page->list.ReportView(), Qt::Key_Return);
        QCOMPARE(page->session.CurrentFolder(), home_ + "/W1");
        QVERIFY(page->list.NamesInOrder().contains("W3"));
        QVERIFY(page->list.ReportView().isEnabled());
    }

    void nothingHappensWhileBusy() {
        auto page = SignedInPage();
        QVERIFY(page);
        // The busy flag is set by hand, so no real operation runs and nothing can end the busy
        // state before the checks.
        page->session.SetBusy(true);
        page->list.ActivateIndex(page->Row("Sub"));
        page->list.ActivateIndex(page->Row("LOUD.MP3"));
        QCOMPARE(page->session.CurrentFolder(), home_);
        QVERIFY(page->player.played.isEmpty());
        // Esc while busy cancels the running operation.
        QTest::keyClick(&page->list.ReportView(), Qt::Key_Escape);
        QVERIFY(page->session.Cancelled());
        page->session.SetBusy(false);
        // Leaving the busy state also resets the cancel flag; otherwise the next operation would
        // start out cancelled.
        QVERIFY(!page->session.Cancelled());
    }

    void escapeClearsCutMarks() {
        auto page = SignedInPage();
        QVERIFY(page);
        page->session.Model().SetCutNames({"small.jpg"});
        // The cut mark is visible as a text colour of its own; an entry that is not cut returns no
        // foreground at all.
        QVERIFY(page->Row("small.jpg").data(Qt::ForegroundRole).isValid());
        QSignalSpy listings(&page->session, &StorageSession::listingFinished);
        QTest::keyClick(&page->list.ReportView(), Qt::Key_Escape);
        QVERIFY(page->session.Model().CutNames().isEmpty());
        QCOMPARE(listings.size(), 1);
        // The row is looked up again because Esc listed the folder anew, and an index from before
        // that may no longer be valid.
        QVERIFY(!page->Row("small.jpg").data(Qt::ForegroundRole).isValid());
        // With nothing cut and nothing running Esc does nothing.
        QTest::keyClick(&page->list.ReportView(), Qt::Key_Escape);
        QCOMPARE(listings.size(), 1);
    }

    // Cut marks are kept by name, so the refreshed entry is marked again while its neighbour stays
    // unmarked.
    void cutMarksSurviveAListing() {
        auto page = SignedInPage();
        QVERIFY(page);
        page->session.Model().SetCutNames({"small.jpg"});
        page->navigator.ActionRefreshDir();
        QVERIFY(page->Row("small.jpg").data(EntryListModel::IsCutRole).toBool());
        QVERIFY(!page->Row("PHOTO.JPG").data(EntryListModel::IsCutRole).toBool());
    }

    // A part that cannot be entered is skipped and the walk goes on from where it stands: for
    // W1/W2/W3 it enters W1, fails on W2, then finds W3 inside W1 and ends in /W1/W3.
    void goToFolderWalk_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("end");
        QTest::newRow("second folder missing") << "W1/W2/W3"
                                               << "/W1/W3";
        QTest::newRow("backslashes") << "W1\\W2\\W3"
                                     << "/W1/W3";
        QTest::newRow("full path") << "/home/frank/W1/W2/W3"
                                   << "/W1/W3";
        QTest::newRow("home in other letter case") << "/HOME/FRANK/W1"
                                                   << "/W1";
        QTest::newRow("a folder named like its parent") << "R/R"
                                                        << "/R/R";
        QTest::newRow("doubled slashes") << "W1//W3"
                                         << "/W1/W3";
        QTest::newRow("nothing enterable") << "nope/none"
                                           << "";
    }
    void goToFolderWalk() {
        QFETCH(QString, path);
        QFETCH(QString, end);
        auto page = SignedInPage();
        QVERIFY(page);
        // Hides the files page first, so finding it shown at the end proves that the navigation
        // switched to it.
        page->session.SelectPage(SessionPage::None);
        page->navigator.GoToFolder(path, false);
        QCOMPARE(page->session.CurrentFolder(), home_ + end);
        QCOMPARE(page->session.Listing().RemoteFolder(), home_ + end);
        QCOMPARE(page->session.ShownPage(), SessionPage::Files);
        // The label shows the path below home without its leading slash, as in "W1/W3"; at home
        // itself it shows the last part of the home path, "frank".
        QCOMPARE(page->window.pathLabel, end.isEmpty() ? home_.section('/', -1) : end.mid(1));
    }

    void quietWalkDoesNotList() {
        auto page = SignedInPage();
        QVERIFY(page);
        // Watches the start signal, so even a listing that began and never finished would be
        // noticed.
        QSignalSpy listings(&page->session, &StorageSession::listingStarted);
        page->navigator.GoToFolder("W1/W3", true);
        QCOMPARE(page->session.CurrentFolder(), home_ + "/W1/W3");
        QCOMPARE(listings.size(), 0);
        QVERIFY(page->session.Listing().FindEntry("Sub")); // the home listing stays
    }

    void openFileInFolder() {
        auto page = SignedInPage();
        QVERIFY(page);
        page->navigator.OpenFileInFolder("mid.txt", "/home/frank/Sub");
        QCOMPARE(page->session.CurrentFolder(), home_ + "/Sub");
        QCOMPARE(page->opener.opened, QStringList{"mid.txt|mid.txt"});
        // A second page that never signs in: the same request must not reach its opener.
        FilePage signedOut(fixture_->RelayPort());
        signedOut.navigator.OpenFileInFolder("mid.txt", "/home/frank/Sub");
        QVERIFY(signedOut.opener.opened.isEmpty());
    }

    // A shortcut's folder that cannot be entered all the way: the same-named file where the
    // walk stopped is another file, so nothing is opened and the user hears why.
    void openFileInAFolderNotReached() {
        auto page = SignedInPage();
        QVERIFY(page);
        page->navigator.OpenFileInFolder("mid.txt", "/home/frank/Sub/Missing");
        QVERIFY(page->opener.opened.isEmpty());
        QCOMPARE(page->prompts.Keys(), QStringList{"downloadfailed"});
    }

    void thumbnailViewAsksForExactCasePictures() {
        auto page = SignedInPage();
        QVERIFY(page);
        QSignalSpy wanted(&page->list, &FileListWidget::thumbnailsWanted);
        page->list.ActionViewThumbnails();
        QVERIFY(page->list.ThumbnailView());
        // The cast gives both arguments the same pointer type, which QCOMPARE needs. Comparing
        // addresses shows that the current view is the thumbnail view itself.
        QCOMPARE(&page->list.CurrentView(),
                 static_cast<QAbstractItemView *>(&page->list.ThumbnailListView()));
        QCOMPARE(wanted.size(), 1);
        // Only small.jpg is asked for: PHOTO.JPG is a picture too, but its extension is in
        // capitals.
        QCOMPARE(wanted.at(0).at(0).toStringList(), QStringList{"small.jpg"});
        const QIcon picture = page->Row("small.jpg").data(Qt::DecorationRole).value<QIcon>();
        QCOMPARE(picture.availableSizes().value(0), QSize(96, 96));
        page->list.ActionViewThumbnails();
        QVERIFY(!page->list.ThumbnailView());
        // Switching back to the report view asks for no pictures, so the count stays at one.
        QCOMPARE(wanted.size(), 1);
    }
};

// The test class is declared in a .cpp file, so the moc output has to be included at the end,
// after the class is complete.
QTEST_MAIN(FileListTest)
#include "test_file_list.moc"
