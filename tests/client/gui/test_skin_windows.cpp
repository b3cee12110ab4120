// The border-picture window (layout, see-through corners, moving), the panel's bevels, the
// dialog base and the list view without a horizontal scroll bar.
#include "core/util/log.h"
#include "gui/skin/no_hscroll_list_view.h"
#include "gui/skin/ok_cancel_dialog.h"
#include "gui/skin/skin_image.h"
#include "gui/skin/skin_panel.h"
#include "gui/skin/static_form.h"
#include "test_skin_fixture.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>

namespace {

// A corner picture with a 3 x 3 key-coloured square in its outer corner.
QImage Corner(QSize size, Qt::Corner outer) {
    // The format has no alpha: the key colour is the only thing that marks the see-through pixels.
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(31, 42, 54));
    // The square starts at 0 on an outer left or top side and at size - 3 on the opposite ones. A
    // 12 x 10 top right corner gets it at x = 9 to 11, y = 0 to 2.
    const int x = (outer == Qt::TopLeftCorner || outer == Qt::BottomLeftCorner) ? 0 : size.width() - 3;
    const int y = (outer == Qt::TopLeftCorner || outer == Qt::TopRightCorner) ? 0 : size.height() - 3;
    for (int dy = 0; dy < 3; ++dy)
        for (int dx = 0; dx < 3; ++dx)
            image.setPixel(x + dx, y + dy, kSkinKeyColour);
    return image;
}

// Delivers a mouse event straight to the widget, without the window system. A move names no button
// of its own and gives the held ones in buttons, as Qt does; press and release name the left
// button.
void SendMouse(QWidget *target, QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
    // The global position is worked out from where the widget is at this moment, so local points
    // given after a window has moved refer to its new place.
    QMouseEvent event(type, QPointF(local), QPointF(target->mapToGlobal(local)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    // sendEvent() returns once the event is handled, so the caller can check the result at once
    // and the event can live on the stack.
    QCoreApplication::sendEvent(target, &event);
}

// The file names have to match those that WriteBorders() writes, one for each of the four corners
// and four sides.
const QByteArray kBorderKeys =
    "zp.topLeft.bitmap=tl.png\nzp.topMiddle.bitmap=tm.png\nzp.topRight.bitmap=tr.png\n"
    "zp.bottomLeft.bitmap=bl.png\nzp.bottomMiddle.bitmap=bm.png\n"
    "zp.bottomRight.bitmap=br.png\nzp.leftMiddle.bitmap=lm.png\n"
    "zp.rightMiddle.bitmap=rm.png\n";

} // namespace

// init() writes a full set of border pictures and the dialog captions before each data row, and
// the tests then build real windows and check their geometry, mask, rendered pixels or reaction to
// mouse events. A test that needs other tables replaces them before it creates its window. Windows
// are shown before their layout or place is read, because Qt may put off layout and mask work
// until then.
class SkinWindowsTest : public QObject {
    Q_OBJECT

    SkinTestFolder folder_;

    // Top band 10 high, bottom band 8, left side 6 wide, right side 4.
    void WriteBorders() {
        // The captions differ from the usual OK and Cancel, so the dialog test can tell that they
        // come from the table.
        folder_.UseTables("dialog.ok=Fine\ndialog.cancel=Drop\n", kBorderKeys);
        folder_.WriteImage("tl.png", Corner({12, 10}, Qt::TopLeftCorner));
        folder_.WriteImage("tr.png", Corner({12, 10}, Qt::TopRightCorner));
        folder_.WriteImage("bl.png", Corner({12, 8}, Qt::BottomLeftCorner));
        folder_.WriteImage("br.png", Corner({12, 8}, Qt::BottomRightCorner));
        // A side picture is one pixel long and as thick as its band: 10 for the top, 8 for the
        // bottom, 6 for the left, 4 for the right. These numbers return in the expected content
        // rectangle.
        folder_.WritePicture("tm.png", {1, 10}, QColor(31, 42, 54));
        folder_.WritePicture("bm.png", {1, 8}, QColor(31, 42, 54));
        folder_.WritePicture("lm.png", {6, 1}, QColor(31, 42, 54));
        folder_.WritePicture("rm.png", {4, 1}, QColor(31, 42, 54));
    }

private slots:
    void init() { WriteBorders(); }

    void bordersFrameTheContent() {
        TZpStaticForm form;
        form.resize(200, 100);
        form.show();
        // 200 - 6 - 4 = 190 wide and 100 - 10 - 8 = 82 high, starting right of the left side and
        // below the top band.
        QCOMPARE(form.Content()->geometry(), QRect(6, 10, 190, 82));
    }

    void cornersAreSeeThrough_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("visible");
        const QSize small(200, 100);
        const QSize large(300, 150);
        QTest::newRow("top left key") << small << QPoint(1, 1) << false;
        QTest::newRow("top right key") << small << QPoint(199, 0) << false;
        QTest::newRow("bottom left key") << small << QPoint(0, 99) << false;
        // The bottom right square covers x 197 to 199 and y 97 to 99, so this is its innermost
        // pixel.
        QTest::newRow("bottom right key") << small << QPoint(197, 97) << false;
        // The top left square ends at x = 2; this is the first pixel beside it.
        QTest::newRow("beside a key") << small << QPoint(3, 0) << true;
        QTest::newRow("content") << small << QPoint(100, 50) << true;
        // This pixel was a hole at 200 x 100. A mask kept from before the resize would still cut
        // it out.
        QTest::newRow("old corner after growing") << large << QPoint(199, 99) << true;
        QTest::newRow("new corner after growing") << large << QPoint(299, 149) << false;
    }
    void cornersAreSeeThrough() {
        QFETCH(QSize, size);
        QFETCH(QPoint, point);
        QFETCH(bool, visible);
        TZpStaticForm form;
        form.resize(200, 100);
        form.show();
        // Resizing after show() makes the form renew its mask while visible. For the small rows
        // the size stays as it was.
        form.resize(size);
        QCOMPARE(form.mask().contains(point), visible);
    }

    void topBandMovesTheWindow_data() {
        QTest::addColumn<bool>("movable");
        QTest::addColumn<QPoint>("expectedShift");
        QTest::newRow("movable") << true << QPoint(30, 20);
        QTest::newRow("fixed") << false << QPoint(0, 0);
    }
    void topBandMovesTheWindow() {
        QFETCH(bool, movable);
        QFETCH(QPoint, expectedShift);
        TZpStaticForm form;
        form.SetMovable(movable);
        form.setGeometry(50, 60, 200, 100);
        form.show();
        // Taken after show(), since the window system may place the window elsewhere than asked;
        // the test compares shifts, not absolute places.
        const QPoint start = form.pos();
        // The band is found by its object name, so renaming it in the form breaks this test.
        auto *band = form.findChild<SkinImage *>("imgTopMiddle");
        QVERIFY(band);
        SendMouse(band, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
        // The window has not moved yet, so a shift of (30, 20) in local points is the same shift
        // on the screen.
        SendMouse(band, QEvent::MouseMove, QPoint(5, 5) + QPoint(30, 20), Qt::LeftButton);
        SendMouse(band, QEvent::MouseButtonRelease, QPoint(5, 5) + QPoint(30, 20), Qt::NoButton);
        QCOMPARE(form.pos(), start + expectedShift);
        // After the release the mouse no longer drags it.
        SendMouse(band, QEvent::MouseMove, {60, 6}, Qt::NoButton);
        QCOMPARE(form.pos(), start + expectedShift);
    }

    void missingBorderPicturesLeaveAPlainWindow() {
        // One key names a file that is not there and the other keys are absent, which makes the
        // two causes produce their own messages below.
        folder_.UseTables("x=1\n", "zp.topLeft.bitmap=gone.png\n");
        // Set up before the form, so that messages from its construction on are caught.
        LogCapture log;
        TZpStaticForm form;
        form.resize(120, 80);
        form.show();
        QVERIFY(log.Contains("Can't load images for \"zp.topLeft\""));
        QVERIFY(log.Contains("Can't find \"zp.rightMiddle.bitmap\""));
        // Borders without a picture take no room, and the content fills the whole form.
        QCOMPARE(form.Content()->geometry(), QRect(0, 0, 120, 80));
        // An unset mask is an empty region that contains no point, so the form needs a mask here
        // that includes the corner.
        QVERIFY(form.mask().contains(QPoint(0, 0)));
    }

    // A bevel's top-right and bottom-left pixels belong to its bottom-right colour.
    void panelBevels_data() {
        QTest::addColumn<TZpPanel::Bevel>("outer");
        QTest::addColumn<TZpPanel::Bevel>("inner");
        QTest::addColumn<int>("borderWidth");
        QTest::addColumn<QList<QPoint>>("points");
        QTest::addColumn<QList<QColor>>("colours");
        QTest::addColumn<int>("margin");
        using B = TZpPanel::Bevel;
        // Three colours that cannot be mistaken for each other. They have to match the palette and
        // fill colour that panelBevels() sets.
        const QColor light = Qt::yellow, dark = Qt::blue, fill = Qt::red;
        QTest::newRow("raised") << B::Raised << B::None << 0
                                << QList<QPoint>{{0, 0}, {19, 19}, {10, 10}, {1, 1}}
                                << QList<QColor>{light, dark, fill, fill} << 1;
        QTest::newRow("lowered") << B::Lowered << B::None << 0
                                 << QList<QPoint>{{0, 0}, {19, 0}, {0, 19}, {19, 19}}
                                 << QList<QColor>{dark, light, light, light} << 1;
        // From the outside in: the raised line at 0, two pixels of border in the fill colour at 1
        // and 2, the lowered line at 3, and the fill from 4. On the far side the inner line is at
        // 19 - 3 = 16. The margin is 1 + 2 + 1 = 4.
        QTest::newRow("raised, border, lowered")
            << B::Raised << B::Lowered << 2 << QList<QPoint>{{0, 0}, {1, 1}, {3, 3}, {16, 16}, {4, 4}}
            << QList<QColor>{light, fill, dark, light, fill} << 4;
        // Without bevels and border no line is drawn, and the margin is 0.
        QTest::newRow("flat") << B::None << B::None << 0 << QList<QPoint>{{0, 0}, {19, 19}}
                              << QList<QColor>{fill, fill} << 0;
    }
    void panelBevels() {
        QFETCH(TZpPanel::Bevel, outer);
        QFETCH(TZpPanel::Bevel, inner);
        QFETCH(int, borderWidth);
        QFETCH(QList<QPoint>, points);
        QFETCH(QList<QColor>, colours);
        QFETCH(int, margin);
        TZpPanel panel;
        QPalette palette = panel.palette();
        // The bevel colours come from the palette, so setting them here makes the result
        // independent of the desktop's theme.
        palette.setColor(QPalette::Light, Qt::yellow);
        palette.setColor(QPalette::Dark, Qt::blue);
        panel.setPalette(palette);
        panel.SetColor(Qt::red);
        panel.SetBevelOuter(outer);
        panel.SetBevelInner(inner);
        panel.SetBorderWidth(borderWidth);
        panel.resize(20, 20);
        // grab() renders the panel without showing it. The points are used as pixel positions,
        // which fits a device pixel ratio of 1: a 20 x 20 panel then ends at 19.
        const QImage shot = panel.grab().toImage();
        for (int i = 0; i < points.size(); ++i)
            QCOMPARE(shot.pixelColor(points[i]), colours[i]);
        // The margins grow with the bevels and border so that child widgets stay off them.
        QCOMPARE(panel.contentsMargins(), QMargins(margin, margin, margin, margin));
    }

    void dialogCaptionsAndPlace() {
        // Without a frame, the owner's frameGeometry() is its plain geometry, which gives an exact
        // centre to compare with.
        QWidget owner(nullptr, Qt::FramelessWindowHint);
        owner.setGeometry(100, 100, 600, 400);
        owner.show();
        TfrmZpDialog dialog(&owner);
        QCOMPARE(dialog.OkButton()->text(), QString("Fine"));
        QCOMPARE(dialog.CancelButton()->text(), QString("Drop"));
        QCOMPARE(dialog.OuterGroup()->objectName(), QString("gbOuter"));
        dialog.show();
        const QPoint offset = dialog.frameGeometry().center() - owner.frameGeometry().center();
        // The two axes together may be off by 2 pixels, because halving whole-number sizes rounds.
        QVERIFY2(offset.manhattanLength() <= 2, qPrintable(QString("%1,%2").arg(offset.x()).arg(offset.y())));
        // OK and Cancel at the bottom left, below the group box.
        QVERIFY(dialog.OkButton()->x() < dialog.CancelButton()->x());
        QVERIFY(dialog.OkButton()->x() < dialog.width() / 2);
        QVERIFY(dialog.OkButton()->y() > dialog.OuterGroup()->geometry().bottom());
        dialog.OkButton()->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // Under a window manager a dialog carries one title, its own heading: no frame of the
    // manager's with a second one. It comes above the program's windows that stay on top (the
    // player and its playlist), and its heading moves it.
    void dialogOneTitleAboveStayingWindows_data() {
        QTest::addColumn<bool>("okCancel");
        QTest::newRow("message and question dialogs") << false;
        QTest::newRow("OK and Cancel dialogs") << true;
    }
    void dialogOneTitleAboveStayingWindows() {
        QFETCH(bool, okCancel);
        QWidget owner(nullptr, Qt::FramelessWindowHint);
        owner.setGeometry(100, 100, 600, 400);
        owner.show();
        // Held by the base class, so the same checks run on the plain dialog and on the derived
        // one with its buttons.
        std::unique_ptr<HeadedDialog> dialog;
        if (okCancel)
            dialog = std::make_unique<TfrmZpDialog>(&owner);
        else
            dialog = std::make_unique<HeadedDialog>(&owner, QStringLiteral("Question"));
        // TfrmZpDialog is given only its owner, so its heading has to pick up a title that is set
        // after construction.
        dialog->setWindowTitle("Question");
        dialog->show();
        QVERIFY(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        auto *heading = dialog->findChild<QLabel *>("dialogHeading");
        QVERIFY(heading);
        QVERIFY(heading->isVisible());
        QCOMPARE(heading->text(), QString("Question"));
        // Showing the dialog may place it, so the starting point is read afterwards.
        const QPoint start = dialog->pos();
        SendMouse(heading, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
        SendMouse(heading, QEvent::MouseMove, QPoint(5, 5) + QPoint(25, 15), Qt::LeftButton);
        SendMouse(heading, QEvent::MouseButtonRelease, QPoint(5, 5) + QPoint(25, 15), Qt::NoButton);
        // The heading has to do what the manager's title bar would: without a frame there is
        // nothing else to drag the dialog by.
        QCOMPARE(dialog->pos(), start + QPoint(25, 15));
    }

    void dialogCancel() {
        // Built without an owner, so this also covers a dialog that has no window to be placed
        // over.
        TfrmZpDialog dialog;
        dialog.show();
        dialog.CancelButton()->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void listViewNeverScrollsSideways() {
        QStandardItemModel model(1, 2);
        // The model takes ownership of its items. 400 wide letters make each column far broader
        // than the 120 pixel view.
        model.setItem(0, 0, new QStandardItem(QString(400, QLatin1Char('w'))));
        model.setItem(0, 1, new QStandardItem(QString(400, QLatin1Char('m'))));
        TNoHScrollListView view;
        view.setModel(&model);
        view.resize(120, 80);
        view.show();
        view.resizeColumnToContents(0);
        view.resizeColumnToContents(1);
        // Confirms that the columns really overflow; without that, a hidden scroll bar would prove
        // nothing.
        QVERIFY(view.header()->length() > view.viewport()->width());
        QVERIFY(!view.horizontalScrollBar()->isVisible());
    }
};

QTEST_MAIN(SkinWindowsTest)
#include "test_skin_windows.moc"
