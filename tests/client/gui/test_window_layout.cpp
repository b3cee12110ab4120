// The main window's size on its work area, maximising and restoring, which pages and side
// buttons a signed-out, a full and a buddy session see, and the window's keys.
#include "core/files/cut_marks.h"
#include "core/transfers/transfer_list_model.h"
#include "core/util/text_format.h"
#include "gui/filepage/file_clipboard.h"
#include "gui/filepage/file_list_widget.h"
#include "gui/filepage/file_page_operations.h"
#include "gui/filepage/transfer_progress_bar.h"
#include "gui/search/search_frame.h"
#include "gui/skin/form_slider.h"
#include "gui/skin/image_button.h"
#include "gui/skin/short_label.h"
#include "gui/skin/skin_image.h"
#include "gui/skin/skin_pictures.h"
#include "gui/transfers/transfer_page.h"
#include "scripted_prompts.h"
#include "storage_fixture.h"
#include "window_test_folder.h"
#include "window_test_main.h"
#include "window_under_test.h"

#include <QAccessible>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>

class WindowLayoutTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StorageFixture> fixture_;
    std::unique_ptr<WindowTestFolder> folder_;

    static QWidget &Child(QWidget &window, const char *name) { return *window.findChild<QWidget *>(name); }

private slots:
    void initTestCase() {
        folder_ = std::make_unique<WindowTestFolder>();
        folder_->SetText("welcome.url", "");
        fixture_ = std::make_unique<StorageFixture>();
        QVERIFY2(fixture_->Started(), qPrintable(fixture_->Error()));
    }
    void cleanupTestCase() {
        fixture_.reset();
        folder_.reset();
    }

    void sizeFitsTheWorkArea_data() {
        QTest::addColumn<int>("viewWidth");
        QTest::addColumn<int>("viewHeight");
        QTest::addColumn<QRect>("workArea");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("wider than the work area") << 1200 << 600 << QRect(0, 0, 1024, 768) << QSize(984, 600);
        QTest::newRow("exactly as wide") << 1024 << 600 << QRect(0, 0, 1024, 768) << QSize(1024, 600);
        QTest::newRow("higher than the work area") << 800 << 900 << QRect(0, 0, 1024, 768) << QSize(800, 728);
        QTest::newRow("both too large, work area offset")
            << 2000 << 2000 << QRect(100, 50, 1280, 1000) << QSize(1240, 960);
    }
    void sizeFitsTheWorkArea() {
        QFETCH(int, viewWidth);
        QFETCH(int, viewHeight);
        QFETCH(QRect, workArea);
        QFETCH(QSize, expected);
        folder_->SetView("client.width", QString::number(viewWidth));
        folder_->SetView("client.height", QString::number(viewHeight));
        folder_->SetView("client.minWidth", "200");
        folder_->SetView("client.minHeight", "200");
        WindowUnderTest under(fixture_->RelayPort(), workArea);
        QCOMPARE(under.window.size(), expected);
        folder_->SetView("client.width", "800");
        folder_->SetView("client.height", "600");
    }

    void maximiseAndRestore_data() {
        QTest::addColumn<bool>("helpShown");
        QTest::addColumn<bool>("movedWhileMaximised");
        QTest::newRow("plain") << false << false;
        QTest::newRow("help shown") << true << false;
        QTest::newRow("moved while maximised") << false << true;
        QTest::newRow("help shown, moved while maximised") << true << true;
    }
    void maximiseAndRestore() {
        QFETCH(bool, helpShown);
        QFETCH(bool, movedWhileMaximised);
        const QRect work(30, 20, 1000, 700);
        WindowUnderTest under(fixture_->RelayPort(), work);
        const QRect before(60, 90, 640, 480); // the help panel fits beside it
        under.window.setGeometry(before);
        if (helpShown)
            under.window.imgHelpClick();
        QCOMPARE(under.window.HelpShown(), helpShown);
        const int helpWidth = GetViewInt("controlpanel.width");
        QVERIFY(helpWidth > 0);

        under.window.imgMaximizeClick();
        QVERIFY(under.window.Maximised());
        QCOMPARE(under.window.geometry(),
                 QRect(work.left(), work.top(), work.width() - (helpShown ? helpWidth : 0), work.height()));
        QVERIFY(under.window.Button("imgRestore").isVisibleTo(&under.window));
        QVERIFY(!under.window.Button("imgMaximize").isVisibleTo(&under.window));
        if (movedWhileMaximised)
            under.window.move(work.topLeft() + QPoint(57, 43));

        under.window.imgMaximizeClick();
        QVERIFY(!under.window.Maximised());
        QCOMPARE(under.window.geometry(), before);
        QVERIFY(!under.window.Button("imgRestore").isVisibleTo(&under.window));
        QVERIFY(under.window.Button("imgMaximize").isVisibleTo(&under.window));
    }

    // Opening help while maximised gives up the maximised state for a window beside the panel.
    void helpLeavesTheMaximisedState() {
        const QRect work(0, 0, 1100, 760);
        WindowUnderTest under(fixture_->RelayPort(), work);
        under.window.imgMaximizeClick();
        under.window.imgHelpClick();
        QVERIFY(under.window.HelpShown());
        QVERIFY(!under.window.Maximised());
        QCOMPARE(under.window.geometry(), QRect(0, 0, 1100 - under.help->width(), 760));
        QVERIFY(under.window.Button("imgMaximize").isVisibleTo(&under.window));
    }

    // Help opened with the window near the screen's right edge: the window moves left so the
    // panel beside it stays on the screen; with room to spare it stays where it is.
    void helpPanelStaysOnTheScreen_data() {
        QTest::addColumn<int>("left");
        QTest::addColumn<bool>("moves"); // left until the window and the panel just fit
        QTest::newRow("room to spare") << 100 << false;
        QTest::newRow("at the default place on 1280 pixels") << 240 << true;
        QTest::newRow("partly off the screen") << 900 << true;
    }
    void helpPanelStaysOnTheScreen() {
        QFETCH(int, left);
        QFETCH(bool, moves);
        const QRect work(0, 0, 1280, 1024);
        WindowUnderTest under(fixture_->RelayPort(), work);
        under.window.setGeometry(left, 100, 800, 600);
        under.window.imgHelpClick();
        QTRY_COMPARE_WITH_TIMEOUT(under.help->Slider().CurrentState(), TZpFormSlider::Out, 5000);
        const int expectedLeft = moves ? work.width() - under.help->width() - 800 : left;
        QCOMPARE(under.window.geometry(), QRect(expectedLeft, 100, 800, 600));
        QVERIFY(under.help->x() + under.help->width() <= work.width());
    }

    void doubleClickOnTheBorder_data() {
        QTest::addColumn<QString>("border");
        QTest::addColumn<bool>("maximises");
        QTest::newRow("top left") << "imgTopLeft" << true;
        QTest::newRow("top middle") << "imgTopMiddle" << true;
        QTest::newRow("top right") << "imgTopRight" << true;
        QTest::newRow("left side") << "imgLeftMiddle" << false;
        QTest::newRow("bottom middle") << "imgBottomMiddle" << false;
        QTest::newRow("centre top") << "imgCenterTop" << false;
    }
    void doubleClickOnTheBorder() {
        QFETCH(QString, border);
        QFETCH(bool, maximises);
        WindowUnderTest under(fixture_->RelayPort());
        const QRect before(50, 60, 700, 500);
        under.window.setGeometry(before);
        auto *picture = under.window.findChild<SkinImage *>(border);
        QVERIFY(picture);
        const QPoint inside(picture->width() / 2, picture->height() / 2);
        QTest::mouseDClick(picture, Qt::LeftButton, {}, inside);
        QCOMPARE(under.window.Maximised(), maximises);
        QCOMPARE(under.window.geometry(), maximises ? QRect(0, 0, 1024, 768) : before);
        QTest::mouseDClick(picture, Qt::LeftButton, {}, inside);
        QVERIFY(!under.window.Maximised());
        QCOMPARE(under.window.geometry(), before);
    }

    // Dragging a border or a status label moves the window, dragging the grip sizes it (not
    // below the minimum size); the help panel stays beside it.
    void dragBorderAndGrip_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QPoint>("delta");
        QTest::addColumn<QPoint>("expectedMove");
        QTest::addColumn<QSize>("expectedSize"); // empty: unchanged
        QTest::newRow("top border") << "imgTopMiddle" << QPoint(40, 25) << QPoint(40, 25) << QSize();
        QTest::newRow("left border") << "imgLeftMiddle" << QPoint(-30, 10) << QPoint(-30, 10) << QSize();
        QTest::newRow("status line") << "lblStatus" << QPoint(15, -20) << QPoint(15, -20) << QSize();
        QTest::newRow("grip") << "imgResize" << QPoint(60, 35) << QPoint() << QSize(760, 535);
        QTest::newRow("grip below the minimum")
            << "imgResize" << QPoint(-3000, -3000) << QPoint() << QSize(1, 1);
    }
    void dragBorderAndGrip() {
        QFETCH(QString, control);
        QFETCH(QPoint, delta);
        QFETCH(QPoint, expectedMove);
        QFETCH(QSize, expectedSize);
        WindowUnderTest under(fixture_->RelayPort(), QRect(0, 0, 1280, 1024)); // the help panel fits
        const QRect before(100, 80, 700, 500);
        under.window.setGeometry(before);
        under.window.imgHelpClick();
        QTRY_COMPARE_WITH_TIMEOUT(under.help->Slider().CurrentState(), TZpFormSlider::Out, 5000);
        auto *grabbed = under.window.findChild<QWidget *>(control);
        QVERIFY(grabbed);
        const QPoint local(grabbed->width() / 2, grabbed->height() / 2);
        const QPoint global = grabbed->mapToGlobal(local);
        const auto send = [&](QEvent::Type type, QPoint offset, Qt::MouseButtons buttons) {
            QMouseEvent event(type, QPointF(local + offset), QPointF(global + offset), Qt::LeftButton,
                              buttons, Qt::NoModifier);
            QApplication::sendEvent(grabbed, &event);
        };
        send(QEvent::MouseButtonPress, {}, Qt::LeftButton);
        send(QEvent::MouseMove, delta / 2, Qt::LeftButton);
        send(QEvent::MouseMove, delta, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, delta, Qt::NoButton);
        const QSize size = expectedSize == QSize(1, 1)
                               ? under.window.minimumSize()
                               : (expectedSize.isEmpty() ? before.size() : expectedSize);
        QCOMPARE(under.window.geometry(), QRect(before.topLeft() + expectedMove, size));
        QCOMPARE(under.help->pos(), QPoint(under.window.x() + under.window.width(),
                                           under.window.y() + GetViewInt("controlpanel.top")));
    }

    // The path label spans the band above the list at any width of the window and keeps the
    // shown folder's name whole; at home it names the home folder.
    void pathLabelShowsTheShownFolder_data() {
        QTest::addColumn<QString>("folder"); // below the home folder; empty: the home folder
        QTest::addColumn<bool>("maximised");
        const QString deep = "A folder with a rather long name/Another folder with a long name/"
                             "And one more level below them/Receipts of 2026";
        QTest::newRow("home") << QString() << false;
        QTest::newRow("home, maximised") << QString() << true;
        QTest::newRow("deep folder") << deep << false;
        QTest::newRow("deep folder, maximised") << deep << true;
    }
    void pathLabelShowsTheShownFolder() {
        QFETCH(QString, folder);
        QFETCH(bool, maximised);
        ScriptedPrompts prompts;
        std::filesystem::create_directories(fixture_->Root().toStdString() + "/frank/" +
                                            folder.toStdString());
        WindowUnderTest under(fixture_->RelayPort(), QRect(0, 0, 1600, 1000));
        QVERIFY(under.SignIn("frank", "frank-pass"));
        if (!folder.isEmpty())
            under.window.Navigator().GoToFolder(folder, false);
        if (maximised)
            under.window.imgMaximizeClick();
        TZpLabel &label = under.window.PathLabel();
        const QWidget &band = Child(under.window, "pnlCenterTop");
        QTRY_COMPARE(label.x() + label.width(), band.width() - label.x());
        const QString shown = folder.isEmpty() ? QStringLiteral("frank") : folder;
        QCOMPARE(label.Caption(), shown);
        const QString name = shown.section('/', -1);
        QVERIFY2(label.text().endsWith(name), qPrintable(label.text()));
        QVERIFY(QFontMetrics(label.font()).horizontalAdvance(label.text()) <= label.contentsRect().width());
    }

    // The progress bar in the status band grows while a transfer runs, and is gone after it;
    // the status line says meanwhile what runs and how far it is.
    void progressBarShowsDuringATransfer_data() {
        QTest::addColumn<bool>("upload");
        QTest::newRow("download") << false;
        QTest::newRow("upload by dialog") << true;
    }
    void progressBarShowsDuringATransfer() {
        QFETCH(bool, upload);
        ScriptedPrompts prompts;
        // Long enough for the transfer list's progress (every 250 ms) to come several times.
        constexpr std::uintmax_t kBigSize = 160u << 20;
        testsupport::TempDir local;
        const std::filesystem::path server = fixture_->Root().toStdString() + "/frank/big.bin";
        std::filesystem::remove(server);
        if (upload) {
            testsupport::WriteFile(local.path() / "big.bin", "");
            std::filesystem::resize_file(local.path() / "big.bin", kBigSize); // sparse
            prompts.AnswerFiles({QString::fromStdString((local.path() / "big.bin").string())});
        } else {
            testsupport::WriteFile(server, "");
            std::filesystem::resize_file(server, kBigSize);
            prompts.AnswerFolder(QString::fromStdString(local.path().string()));
        }
        WindowUnderTest under(fixture_->RelayPort());
        QVERIFY(under.SignIn("frank", "frank-pass"));
        auto *bar = under.window.findChild<TransferProgressBar *>("imgProgress");
        QVERIFY(bar);
        // The skin's track over the whole area, its fill over the share done.
        const QImage track = LoadSkinPictureOfKey("progressbar.bitmap", 1).picture.toImage();
        const QImage fill = LoadSkinPictureOfKey("progress.bitmap", 1).picture.toImage();
        QVERIFY(!track.isNull() && !fill.isNull());
        int shownWhileRunning = 0;
        QStringList statusWhileRunning;
        // The bar follows the window's transfers, drawn as the transfer list sums them.
        under.window.AttachTransfers(under.engine.transfers);
        const TransferListModel &model = under.window.Transfers()->Model();
        connect(&model, &TransferListModel::runningChanged, bar, [&] {
            const qint64 count = model.RunningDone();
            const qint64 total = model.RunningSize();
            if (count > 0 && count < total)
                statusWhileRunning << under.window.StatusLabel().Caption();
            QCoreApplication::processEvents();
            const bool inside = bar->parentWidget()->rect().contains(bar->geometry());
            if (count >= total || !bar->isVisible() || !inside || bar->visibleRegion().isEmpty() ||
                bar->BarWidth() <= 2 || bar->BarWidth() >= bar->width() - 2)
                return;
            const QImage shown = bar->grab().toImage();
            const int middle = shown.height() / 2;
            if (shown.pixelColor(shown.width() - 2, middle) == track.pixelColor(track.width() - 2, middle) &&
                shown.pixelColor(1, middle) == fill.pixelColor(1, middle))
                ++shownWhileRunning;
        });
        if (upload) {
            under.window.Operations().miUploadClick();
        } else {
            under.window.FileList().SelectEntry("big.bin");
            under.window.Operations().miDownloadClick();
        }
        const TransferQueue &transfers = under.engine.transfers;
        QTRY_VERIFY_WITH_TIMEOUT(!transfers.Records().isEmpty() && !transfers.Active(), 30000);
        QCOMPARE(transfers.Records().first().state, TransferRecord::State::Finished);
        QCOMPARE(std::filesystem::file_size(upload ? server : local.path() / "big.bin"), kBigSize);
        std::filesystem::remove(server);
        QVERIFY(shownWhileRunning > 0);
        QCOMPARE(bar->BarWidth(), 0);
        QVERIFY(!bar->TrackShown());
        const QString running =
            FormatText(GetText(upload ? "transfers.running.upload" : "transfers.running.download"),
                       {GetText("transfers.running.onefile")});
        const QRegularExpression share("^" + QRegularExpression::escape(running) + ": \\d+ %$");
        QVERIFY(!statusWhileRunning.isEmpty());
        QVERIFY2(statusWhileRunning.last().contains(share), qPrintable(statusWhileRunning.last()));
        QVERIFY(!under.window.StatusLabel().Caption().startsWith(running));
    }

    // The search page has its own top row (no gap where the file page's navigation buttons
    // stand), its own name in the path label and the outcome of a search in the status line.
    void searchPageTopRowAndStatus_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("statusStart"); // the outcome's text up to its first argument
        QTest::addColumn<bool>("ticks");          // the keep-alive and status timers ran since
        QTest::addColumn<bool>("away");           // the file page was shown in between
        const QString found = GetText("searchresult").section("%d", 1, 1);
        const QString none = GetText("searchnofound").section("%s", 0, 0);
        QTest::newRow("found") << "findme*" << found << false << false;
        QTest::newRow("nothing found") << "nothing-like-this" << none << false << false;
        QTest::newRow("found, then the timers ticked") << "findme*" << found << true << false;
        QTest::newRow("found, back from the file page") << "findme*" << found << false << true;
    }
    void searchPageTopRowAndStatus() {
        QFETCH(QString, text);
        QFETCH(QString, statusStart);
        QFETCH(bool, ticks);
        QFETCH(bool, away);
        ScriptedPrompts prompts;
        std::filesystem::create_directories(fixture_->Root().toStdString() + "/frank/Deep");
        testsupport::WriteFile(fixture_->Root().toStdString() + "/frank/Deep/findme.txt", "found");
        WindowUnderTest under(fixture_->RelayPort());
        QVERIFY(under.SignInActive("frank", "frank-pass"));
        under.window.Navigator().GoToFolder("Deep", false);
        QCOMPARE(under.window.PathLabel().Caption(), QString("Deep"));
        under.window.imgSearchClick();
        QCOMPARE(under.window.ShownPage(), SessionPage::Search);
        const QString title = GetText("search");
        QCOMPARE(under.window.PathLabel().Caption(), title);

        auto *toolbar = under.window.Search().findChild<QWidget *>("pnlSearchToolbar");
        QVERIFY(toolbar);
        int firstLeft = toolbar->width();
        for (TESimageFM *button : toolbar->findChildren<TESimageFM *>())
            if (button->isVisible())
                firstLeft = qMin(firstLeft, button->x());
        QCOMPARE(firstLeft,
                 under.window.findChild<QWidget *>("pnlFiles")->findChild<TESimageFM *>("homedir")->x());

        under.window.Search().SearchEdit().setText(text);
        under.window.Search().RunSearch(text);
        QTRY_VERIFY(!under.window.Search().Searching());
        QTRY_VERIFY(under.window.Session().Idle());
        QCoreApplication::processEvents();
        if (ticks) {
            under.window.Session().KeepAliveTick();
            under.window.Session().StatusTimerTick();
            QTRY_VERIFY(under.window.Session().Idle());
        }
        if (away) {
            under.window.imgFilesClick();
            QTRY_COMPARE(under.window.ShownPage(), SessionPage::Files);
            QTRY_VERIFY(under.window.Session().Idle());
            under.window.imgSearchClick();
            QCOMPARE(under.window.ShownPage(), SessionPage::Search);
        }
        // The outcome's own text, not the quota text nor nothing.
        const QString status = under.window.StatusLabel().Caption();
        QVERIFY2(status.contains(statusStart) && status.endsWith('"' + text + '"'), qPrintable(status));
        QCOMPARE(under.window.PathLabel().Caption(), title);
    }

    void signedOutShowsOnlyTheWelcomePage_data() {
        QTest::addColumn<int>("page");
        QTest::newRow("no page") << 0;
        QTest::newRow("files") << 2;
        QTest::newRow("search") << 4;
    }
    void signedOutShowsOnlyTheWelcomePage() {
        QFETCH(int, page);
        WindowUnderTest under(fixture_->RelayPort());
        under.window.SelectPage(SessionPage(page));
        under.window.SetMailIndicator(true);
        under.window.UpdatePages();
        QVERIFY(under.window.Welcome().isVisible());
        QVERIFY(!Child(under.window, "pnlFiles").isVisible());
        QVERIFY(!under.window.PathLabel().isVisible());
        for (const char *side : {"imgFiles", "imgMail", "imgSearch"}) {
            QVERIFY2(!under.window.Button(side).isEnabled(), side);
            QVERIFY2(under.window.Button(side).toolTip().isEmpty(), side);
        }
        QVERIFY(!under.window.Button("imgMailGotMail").isVisible());
    }

    void sideButtonsFollowTheAccount_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("buddy");
        QTest::newRow("own account") << "demo"
                                     << "demo-pass" << false;
        QTest::newRow("shared folder") << "demo"
                                       << "holiday-pass" << true;
    }
    void sideButtonsFollowTheAccount() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, buddy);
        ScriptedPrompts prompts;
        WindowUnderTest under(fixture_->RelayPort());
        QVERIFY(under.SignIn(user, password));
        QCOMPARE(under.window.Session().BuddyAccount(), buddy);
        QVERIFY(under.window.Button("imgFiles").isEnabled());
        QCOMPARE(under.window.Button("imgFiles").toolTip(), GetText("files.tooltip"));
        for (const char *side : {"imgMail", "imgSearch"}) {
            QCOMPARE(under.window.Button(side).isEnabled(), !buddy);
            QCOMPARE(under.window.Button(side).toolTip().isEmpty(), buddy);
        }
        // A guest of a shared folder has no mailbox and no search: nothing stands there (the
        // owner's mail button is the new-mail one while mail waits).
        const auto shown = [&](const char *name) {
            return under.window.Button(name).isVisibleTo(&under.window);
        };
        QCOMPARE(shown("imgMail") || shown("imgMailGotMail"), !buddy);
        QCOMPARE(shown("imgSearch"), !buddy);
        // The owner's storage is not the guest's business: the status line names the folder.
        QTRY_VERIFY(!under.window.StatusLabel().Caption().isEmpty());
        const QString status = under.window.StatusLabel().Caption();
        if (buddy)
            QCOMPARE(status, FormatText(GetText("buddyquotastring"), {"Holiday", user}));
        else
            QVERIFY2(status.startsWith(user + ": "), qPrintable(status)); // the owner's quota
        QVERIFY(!under.window.Welcome().isVisible());
        QVERIFY(Child(under.window, "pnlFiles").isVisible());
        QVERIFY(under.window.PathLabel().isVisible());
    }

    // Every picture button a signed-in user can reach has a name for assistive technology.
    void everyShownButtonIsNamed() {
        ScriptedPrompts prompts;
        WindowUnderTest under(fixture_->RelayPort());
        QVERIFY(under.SignIn("demo", "demo-pass"));
        int buttons = 0;
        for (TESimageFM *button : under.window.findChildren<TESimageFM *>()) {
            if (!button->isVisible())
                continue;
            ++buttons;
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
            QVERIFY2(accessible && !accessible->text(QAccessible::Name).isEmpty(),
                     qPrintable(button->objectName()));
        }
        QVERIFY(buttons >= 8); // the frame's, the side's and the toolbar's
    }

    // The demo account has mail waiting: the indicator shows while signed in and only then.
    void mailIndicatorOnlyWhileSignedIn() {
        ScriptedPrompts prompts;
        WindowUnderTest under(fixture_->RelayPort());
        QVERIFY(under.SignIn("demo", "demo-pass"));
        QVERIFY(under.window.Button("imgMailGotMail").isVisible());
        prompts.Answer(MessageResult::Yes); // "disconnect?"
        under.window.Logout();
        QVERIFY(!under.window.Session().IsSignedIn());
        QVERIFY(!under.window.Button("imgMailGotMail").isVisible());
        under.window.SetMailIndicator(true);
        QVERIFY(!under.window.Button("imgMailGotMail").isVisible());
    }

    void versionShortcut() {
        ScriptedPrompts prompts;
        WindowUnderTest under(fixture_->RelayPort());
        under.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&under.window));
        QTest::keyClick(&under.window, Qt::Key_V, Qt::AltModifier | Qt::ShiftModifier);
        QCOMPARE(prompts.Keys(), QStringList{"version_number"});
        const QRegularExpression threeParts("\\b\\d+\\.\\d+\\.\\d+$");
        QVERIFY2(threeParts.match(prompts.messages[0].text).hasMatch(), qPrintable(prompts.messages[0].text));
        QCOMPARE(prompts.messages[0].kind, MessageKind::Information);
        QCOMPARE(prompts.messages[0].buttons, MessageButtons::Ok);
    }

    // A held F3 switches to the search page once: the repeats of the key do not switch back.
    void heldPageKeySwitchesOnce() {
        ScriptedPrompts prompts;
        WindowUnderTest under(fixture_->RelayPort());
        QVERIFY(under.SignInActive("frank", "frank-pass"));
        QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : &under.window;
        QTest::simulateEvent(focus, true, Qt::Key_F3, Qt::NoModifier, {}, false);
        for (int repeat = 0; repeat < 3; ++repeat) {
            QTest::simulateEvent(focus, false, Qt::Key_F3, Qt::NoModifier, {}, true);
            QTest::simulateEvent(focus, true, Qt::Key_F3, Qt::NoModifier, {}, true);
        }
        QTest::simulateEvent(focus, false, Qt::Key_F3, Qt::NoModifier, {}, false);
        QCOMPARE(under.window.ShownPage(), SessionPage::Search);
        QTest::keyClick(focus, Qt::Key_F3);
        QCOMPARE(under.window.ShownPage(), SessionPage::Files);
    }

    // F3 or a side button while the keep-alive has a request out: carried out once the
    // request is answered. The buttons that send requests of their own hung the session.
    void sideButtonDuringBackgroundWork_data() {
        QTest::addColumn<QString>("button"); // none: F3
        QTest::addColumn<bool>("fromMailbox");
        QTest::addColumn<QString>("folder"); // below the home folder, afterwards
        QTest::addColumn<int>("page");
        QTest::newRow("F3") << QString() << false << QString() << int(SessionPage::Search);
        QTest::newRow("mail") << QStringLiteral("imgMail") << false << QStringLiteral("/Inbox")
                              << int(SessionPage::Files);
        QTest::newRow("files, back from the mailbox")
            << QStringLiteral("imgFiles") << true << QString() << int(SessionPage::Files);
    }
    void sideButtonDuringBackgroundWork() {
        QFETCH(QString, button);
        QFETCH(bool, fromMailbox);
        QFETCH(QString, folder);
        QFETCH(int, page);
        ScriptedPrompts prompts;
        std::filesystem::create_directories(fixture_->Root().toStdString() + "/frank/Inbox");
        WindowUnderTest under(fixture_->RelayPort());
        QVERIFY(under.SignInActive("frank", "frank-pass"));
        StorageSession &session = under.window.Session();
        if (fromMailbox) {
            QTest::mouseClick(&under.window.Button("imgMail"), Qt::LeftButton);
            QTRY_COMPARE(session.CurrentFolder(), session.HomeFolder() + "/Inbox");
        }
        bool pressedDuringRequest = false;
        QTimer::singleShot(0, &under.window, [&] {
            pressedDuringRequest = !session.Idle();
            if (button.isEmpty())
                QTest::keyClick(&under.window, Qt::Key_F3);
            else
                QTest::mouseClick(&under.window.Button(button), Qt::LeftButton);
        });
        session.KeepAliveTick();
        QVERIFY(pressedDuringRequest);
        QTRY_COMPARE(session.CurrentFolder(), session.HomeFolder() + folder);
        QTRY_COMPARE(int(under.window.ShownPage()), page);
    }

    // Enter in the search box while the keep-alive has a request out: the search runs once
    // the request is answered, as F3 does.
    void searchEnterDuringBackgroundWork() {
        ScriptedPrompts prompts;
        testsupport::WriteFile(fixture_->Root().toStdString() + "/frank/zqenter-file.txt", "x");
        WindowUnderTest under(fixture_->RelayPort());
        QVERIFY(under.SignInActive("frank", "frank-pass"));
        StorageSession &session = under.window.Session();
        QTest::keyClick(&under.window, Qt::Key_F3);
        QCOMPARE(under.window.ShownPage(), SessionPage::Search);
        QTemporaryDir cache;
        under.engine.SetCacheFolder(cache.path());
        under.window.Search().SearchEdit().setText("zqenter*");
        bool pressedDuringRequest = false;
        QTimer::singleShot(0, &under.window, [&] {
            pressedDuringRequest = !session.Idle();
            QTest::keyClick(&under.window.Search().SearchEdit(), Qt::Key_Return);
        });
        session.KeepAliveTick();
        QVERIFY(pressedDuringRequest);
        QTRY_COMPARE(under.window.Search().List().topLevelItemCount(), 1);
        QCOMPARE(under.window.Search().List().topLevelItem(0)->text(0), QStringLiteral("zqenter-file.txt"));
    }

    // Esc in the window takes back the cut marks, wherever the keyboard is on the file page:
    // the listing that follows does not bring them back.
    void escapeTakesBackTheCutMarks() {
        ScriptedPrompts prompts;
        testsupport::WriteFile(fixture_->Root().toStdString() + "/frank/cut-me.txt", "x");
        WindowUnderTest under(fixture_->RelayPort());
        QVERIFY(under.SignInActive("frank", "frank-pass"));
        under.window.FileList().SelectEntry("cut-me.txt");
        QWidget *list = &under.window.FileList().CurrentView();
        list->setFocus();
        QTest::keyClick(list, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(under.window.Session().Model().CutNames(), QSet<QString>{"cut-me.txt"});
        QSignalSpy listed(&under.window.Session(), &StorageSession::listingFinished);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(listed.size(), 1);
        QVERIFY(under.window.Session().Model().CutNames().isEmpty());
        QVERIFY(under.window.Operations().Clipboard().Marks().IsEmpty());
        under.window.Session().RefreshListing();
        QVERIFY(under.window.Session().Model().CutNames().isEmpty());
    }

    // Shift+F10 opens the context menu of the list that has the keyboard, as the Menu key does.
    void shiftF10OpensTheContextMenu_data() {
        QTest::addColumn<bool>("searchPage");
        QTest::newRow("file list") << false;
        QTest::newRow("search results") << true;
    }
    void shiftF10OpensTheContextMenu() {
        QFETCH(bool, searchPage);
        ScriptedPrompts prompts;
        WindowUnderTest under(fixture_->RelayPort());
        QVERIFY(under.SignInActive("frank", "frank-pass"));
        QWidget *list = &under.window.FileList().CurrentView();
        QMenu *menu = &under.window.Operations().Menu();
        if (searchPage) {
            QTest::keyClick(&under.window, Qt::Key_F3);
            list = &under.window.Search().List();
            menu = &under.window.Search().Menu();
        }
        list->setFocus();
        QCOMPARE(QApplication::focusWidget(), list);
        QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY(menu->isVisible());
        menu->close();
    }

    // Space on the frame's maximise button maximises and leaves the keyboard on the restore
    // button; Space there restores and leaves it on the maximise button, not on Close.
    void maximiseAndRestoreByKeyboard() {
        ScriptedPrompts prompts;
        WindowUnderTest under(fixture_->RelayPort());
        under.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&under.window));
        TESimageFM &maximise = under.window.Button("imgMaximize");
        TESimageFM &restore = under.window.Button("imgRestore");
        maximise.setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), &maximise);
        QTest::keyClick(&maximise, Qt::Key_Space);
        QVERIFY(restore.isVisible());
        QCOMPARE(QApplication::focusWidget(), &restore);
        QTest::keyClick(&restore, Qt::Key_Space);
        QVERIFY(maximise.isVisible());
        QCOMPARE(QApplication::focusWidget(), &maximise);
        QTest::keyClick(&maximise, Qt::Key_Space);
        QVERIFY(under.window.isVisible());
        QVERIFY(restore.isVisible());
    }

    void pagesAcrossSignOutAndSignIn() {
        ScriptedPrompts prompts;
        WindowUnderTest under(fixture_->RelayPort());
        QCOMPARE(under.window.ShownPage(), SessionPage::None);
        QVERIFY(under.SignIn("frank", "frank-pass"));
        QCOMPARE(under.window.ShownPage(), SessionPage::Files);
        prompts.Answer(MessageResult::Yes); // "disconnect?"
        under.window.Logout();
        QVERIFY(!under.window.Session().IsSignedIn());
        QCOMPARE(under.window.ShownPage(), SessionPage::None);
        QVERIFY(under.window.Welcome().isVisible());
        QVERIFY(under.SignIn("frank", "frank-pass"));
        QCOMPARE(under.window.ShownPage(), SessionPage::Files);
        QVERIFY(Child(under.window, "pnlFiles").isVisible());
        QVERIFY(!under.window.Welcome().isVisible());
    }
};

WINDOW_TEST_MAIN(WindowLayoutTest)
#include "test_window_layout.moc"
