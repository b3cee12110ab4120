// The view-table appliers: positions, right alignment, pictures by key and from templates,
// fonts, colours, hints, the toolbar, and tables with missing or bad values.
#include "core/util/log.h"
#include "gui/skin/image_button.h"
#include "gui/skin/short_label.h"
#include "gui/skin/skin_image.h"
#include "gui/skin/view_appliers.h"
#include "test_skin_fixture.h"

#include <QAction>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

namespace {

// Hints are looked up as prefix plus ".tooltip". The prefix "both" has none on purpose, for the
// test of a missing hint.
const QByteArray kStrings = "ok=1\nfiles.tooltip=Your files\nusernameedit.tooltip=Your name\n";

// Each prefix is one case, and the expected rectangles in the tests repeat its numbers. Competing
// values are deliberate: both.left=1 must lose to both.pos=30,44, and close.left=999 must lose to
// the right alignment. The lost*.png files are named here but never written.
const QByteArray kView = "files.normal=files.png\nfiles.rollover=files_hot.png\nfiles.left=20\nfiles.top=40\n"
                         "both.normal=files.png\nboth.rollover=no\nboth.pos=30,44\nboth.left=1\nboth.top=2\n"
                         "badpos.normal=files.png\nbadpos.rollover=no\nbadpos.pos=30;44\nbadpos.left=3\n"
                         "badpos.top=4\n"
                         "spaced.normal=files.png\nspaced.rollover=no\nspaced.pos= 7 , 8 \n"
                         "close.normal=files.png\nclose.rollover=no\nclose.align=right\nclose.right=10\n"
                         "close.top=6\nclose.left=999\n"
                         "closepos.normal=files.png\nclosepos.rollover=no\nclosepos.align=right\n"
                         "closepos.right=10\nclosepos.pos=5,5\n"
                         "second.normal=files.png\nsecond.rollover=no\nsecond.left=1\nsecond.top=1\n"
                         "other.left=70\nother.top=80\n"
                         "lost.normal=lost.png\nlost.rollover=lost_hot.png\nlost.left=1\nlost.top=2\n"
                         "half.normal=files.png\nhalf.rollover=lost_hot.png\nhalf.left=1\nhalf.top=2\n"
                         "resize.bitmap=grip.png\nresize.pos=50,60\nresize.left=1\nresize.top=2\n"
                         "meter.bitmap=grip.png\nmeter.left=11\nmeter.top=12\n"
                         "usernameedit.left=10\nusernameedit.top=20\nusernameedit.width=150\n"
                         "usernameedit.height=22\nusernameedit.font=Arial\nusernameedit.fontsize=14\n"
                         "usernameedit.fontstyle=3\n"
                         "pathlabel.left=5\npathlabel.top=6\npathlabel.color=$000000FF\n"
                         "pathlabel.font=DejaVu Sans\npathlabel.fontsize=9\npathlabel.fontstyle=4\n"
                         "pathlabel.width=123\npathlabel.height=17\npathlabel.caption=Path\n"
                         "listview.font=DejaVu Sans\nlistview.fontsize=11\nlistview.fontstyle=1\n"
                         "toolbar.left.bitmap=tb_left.png\ntoolbar.middle.bitmap=tb_mid.png\n"
                         "toolbar.right.bitmap=tb_right.png\n"
                         "logoutbutton.normal=files.png\nlogoutbutton.rollover=no\nlogoutbutton.left=104\n"
                         "logoutbutton.top=4\n"
                         "newwindowbutton.normal=files.png\nnewwindowbutton.rollover=no\n"
                         "newwindowbutton.align=right\nnewwindowbutton.right=2\nnewwindowbutton.top=4\n";

// A new pixmap has undefined content until it is filled. Pixmaps also need the running
// application, so call this from within tests and not to initialise a namespace constant.
QPixmap Solid(QSize size, QColor colour) {
    QPixmap picture(size);
    picture.fill(colour);
    return picture;
}

} // namespace

// Checks the functions that apply the view table to widgets. Before each test, init writes the
// tables and small one-colour pictures into the shared folder_; a test then applies a prefix to a
// fresh widget and compares geometry, font, colour, hint or log lines with the values in kView.
// The picture sizes differ from one another, so a widget's size tells which picture it took.
class SkinAppliersTest : public QObject {
    Q_OBJECT

    SkinTestFolder folder_;

private slots:
    // Runs before every test function and data row, so tables replaced by one test, as in
    // missingAndBadValuesLayOutWithoutCrash, do not reach the next.
    void init() {
        folder_.UseTables(kStrings, kView);
        folder_.WritePicture("files.png", {24, 20}, Qt::red);
        folder_.WritePicture("files_hot.png", {26, 22}, Qt::green);
        folder_.WritePicture("grip.png", {9, 7}, Qt::gray);
        folder_.WritePicture("tb_left.png", {5, 30}, Qt::red);
        folder_.WritePicture("tb_mid.png", {1, 30}, Qt::green);
        folder_.WritePicture("tb_right.png", {7, 30}, Qt::blue);
    }

    void buttonPlacement_data() {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("secondPrefix");
        QTest::addColumn<QRect>("expected");
        // With both pictures present the button takes 26x22, the size of the larger rollover
        // picture. The other rows set rollover=no and get 24x20 from files.png.
        QTest::newRow("left and top") << "files" << QString() << QRect(20, 40, 26, 22);
        QTest::newRow("pos wins over left and top") << "both" << QString() << QRect(30, 44, 24, 20);
        QTest::newRow("pos with blanks") << "spaced" << QString() << QRect(7, 8, 24, 20);
        // "30;44" has no comma, so the position comes from badpos.left=3 and badpos.top=4.
        QTest::newRow("malformed pos falls back") << "badpos" << QString() << QRect(3, 4, 24, 20);
        // The left edge is the parent's width less the button's width and the right margin: 300 -
        // 24 - 10 = 266.
        QTest::newRow("right alignment") << "close" << QString() << QRect(300 - 24 - 10, 6, 24, 20);
        QTest::newRow("pos wins over alignment") << "closepos" << QString() << QRect(5, 5, 24, 20);
        // The pictures come from "second" and the position from "other", so second.left=1 and
        // second.top=1 give way to 70,80.
        QTest::newRow("second prefix") << "second"
                                       << "other" << QRect(70, 80, 24, 20);
    }
    void buttonPlacement() {
        QFETCH(QString, prefix);
        QFETCH(QString, secondPrefix);
        QFETCH(QRect, expected);
        // The parent is declared before its child so that the child is destroyed first and
        // detaches itself; in the other order the parent would delete an object on the stack.
        QWidget parent;
        parent.resize(300, 200);
        TESimageFM button(&parent);
        // Disabled and hidden beforehand, so the checks below prove that LoadButton itself enables
        // and shows the button.
        button.setEnabled(false);
        button.hide();
        LoadButton(&button, prefix, secondPrefix);
        QCOMPARE(button.geometry(), expected);
        QVERIFY(button.isEnabled());
        // isHidden is used because the parent is never shown, which would make isVisible false
        // even for a button that was told to show.
        QVERIFY(!button.isHidden());
    }

    void malformedPositionIsLogged() {
        QWidget parent;
        TESimageFM button(&parent);
        LogCapture log;
        LoadButton(&button, "badpos");
        QVERIFY(log.Contains("\"30;44\""));
    }

    // The last row shows that each position is worked out from the current width and does not
    // build up: widths 500, 260 and 320 give x = 466, 226 and 286.
    void rightAlignedButtonFollowsParentResizes_data() {
        QTest::addColumn<QList<int>>("widths");
        QTest::newRow("wider") << QList<int>{400};
        QTest::newRow("narrower") << QList<int>{150};
        QTest::newRow("several") << QList<int>{500, 260, 320};
    }
    void rightAlignedButtonFollowsParentResizes() {
        QFETCH(QList<int>, widths);
        QWidget parent;
        parent.resize(300, 200);
        // Qt holds back resize events for a hidden widget until it is shown, so the parent has to
        // be visible for the button to follow at once.
        parent.show();
        TESimageFM button(&parent);
        LoadButton(&button, "close");
        for (int width : widths) {
            parent.resize(width, 200);
            QCOMPARE(button.pos(), QPoint(width - 24 - 10, 6));
        }
    }

    // Loading the same button again has to undo what the first load set up. "files" has no
    // alignment, so the button stays at 20,40 when the parent grows to 500.
    void reloadedWithoutAlignmentStopsFollowing() {
        QWidget parent;
        parent.resize(300, 200);
        parent.show();
        TESimageFM button(&parent);
        LoadButton(&button, "close");
        LoadButton(&button, "files");
        parent.resize(500, 200);
        QCOMPARE(button.pos(), QPoint(20, 40));
    }

    // rollover=no is a choice and is not logged, whereas a named file that is missing is. A
    // missing rollover still leaves the normal picture in use; with no picture at all the button
    // is 5x5.
    void buttonPictures_data() {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("expectLog");
        QTest::addColumn<QSize>("expectedSize");
        QTest::addColumn<bool>("expectNormal");
        QTest::addColumn<bool>("expectRollover");
        QTest::newRow("both pictures") << "files" << false << QSize(26, 22) << true << true;
        QTest::newRow("no rollover wanted") << "both" << false << QSize(24, 20) << true << false;
        QTest::newRow("both files missing") << "lost" << true << QSize(5, 5) << false << false;
        QTest::newRow("rollover file missing") << "half" << true << QSize(24, 20) << true << false;
        QTest::newRow("no picture keys at all") << "other" << true << QSize(5, 5) << false << false;
    }
    void buttonPictures() {
        QFETCH(QString, prefix);
        QFETCH(bool, expectLog);
        QFETCH(QSize, expectedSize);
        QFETCH(bool, expectNormal);
        QFETCH(bool, expectRollover);
        QWidget parent;
        TESimageFM button(&parent);
        LogCapture log;
        LoadButton(&button, prefix);
        const QString line = QString("Can't load images for \"%1\"").arg(prefix);
        // Exactly one line is expected per load, even for "lost", where both files are missing.
        // The check after it requires the whole line to match, with nothing before or behind.
        QCOMPARE(log.CountContaining(line), expectLog ? 1 : 0);
        if (expectLog)
            QVERIFY(log.Lines().contains(line));
        QCOMPARE(button.size(), expectedSize);
        QCOMPARE(!button.Picture1().isNull(), expectNormal);
        QCOMPARE(!button.Picture2().isNull(), expectRollover);
    }

    // The files of "lost" do not exist, so the absence of a log line shows that the templates were
    // used instead. Only the pictures come from there: the position 1,2 is still read from the
    // view table.
    void templatesReplaceLoading() {
        SkinTemplates templates;
        templates.buttons.insert("lost", {Solid({16, 16}, Qt::red), Solid({18, 17}, Qt::green)});
        QWidget parent;
        TESimageFM button(&parent);
        LogCapture log;
        LoadButton(&button, "lost", {}, &templates);
        QVERIFY(!log.Contains("Can't load images"));
        QCOMPARE(button.size(), QSize(18, 17));
        QCOMPARE(button.pos(), QPoint(1, 2));
    }

    void buttonHint_data() {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("expectedHint");
        QTest::newRow("hint in the text table") << "files"
                                                << "Your files";
        QTest::newRow("no hint text") << "both" << QString();
    }
    void buttonHint() {
        QFETCH(QString, prefix);
        QFETCH(QString, expectedHint);
        QWidget parent;
        TESimageFM button(&parent);
        // An old hint has to disappear when the new prefix has no hint text. Such a gap is normal,
        // so the missing .tooltip key must not be logged either.
        button.setToolTip("old");
        LogCapture log;
        LoadButton(&button, prefix);
        QCOMPARE(button.toolTip(), expectedHint);
        QVERIFY(!log.Contains(".tooltip"));
    }

    // The caller passes the bare prefix, and SetTooltip adds the ".tooltip" part: "files" finds
    // files.tooltip. An empty prefix removes the hint.
    void setTooltipWithEmptyKeyClearsTheHint() {
        QWidget control;
        control.setToolTip("old");
        SetTooltip({}, &control);
        QVERIFY(control.toolTip().isEmpty());
        SetTooltip("files", &control);
        QCOMPARE(control.toolTip(), QString("Your files"));
    }

    void imagePlacement_data() {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QRect>("expected");
        // "resize" also has left=1 and top=2, so this row shows that pos wins for images as it
        // does for buttons. The size 9x7 is that of grip.png.
        QTest::newRow("pos") << "resize" << QRect(50, 60, 9, 7);
        QTest::newRow("left and top") << "meter" << QRect(11, 12, 9, 7);
    }
    void imagePlacement() {
        QFETCH(QString, prefix);
        QFETCH(QRect, expected);
        QWidget parent;
        SkinImage image(&parent);
        PlaceImage(&image, prefix);
        QCOMPARE(image.geometry(), expected);
    }

    // SizeImage changes only the size, here to the 7x30 of tb_right.png; the position set by the
    // caller stays.
    void sizeImageTakesThePictureSize() {
        SkinImage image;
        image.move(3, 4);
        SizeImage(&image, "toolbar.right");
        QCOMPARE(image.geometry(), QRect(3, 4, 7, 30));
    }

    void styleEdit() {
        QLineEdit edit;
        edit.setText("left over");
        StyleEdit(&edit, "usernameedit");
        QVERIFY(edit.text().isEmpty());
        QCOMPARE(edit.geometry(), QRect(10, 20, 150, 22));
        // The font style is a sum of flags: 1 is bold, 2 italic and 4 underline. Here 3 = 1 + 2
        // gives bold and italic without underline; pathlabel uses 4 and listview 1.
        QCOMPARE(edit.font().pointSize(), 14);
        QVERIFY(edit.font().bold());
        QVERIFY(edit.font().italic());
        QVERIFY(!edit.font().underline());
        // The table asks for Arial, and the edit must end up with a substitute that depends on the
        // installed fonts. family() returns the name that was set, not the one Qt finds for
        // drawing, so the substitution has to be made before the font is applied.
        const bool liberation = QFontDatabase::families().contains("Liberation Sans");
        QCOMPARE(edit.font().family(), QString(liberation ? "Liberation Sans" : "DejaVu Sans"));
        QCOMPARE(edit.toolTip(), QString("Your name"));
    }

    void styleLabel_data() {
        QTest::addColumn<bool>("autoSize");
        QTest::addColumn<bool>("shortening");
        QTest::newRow("sized from the table") << false << false;
        QTest::newRow("sized to its text") << true << false;
        QTest::newRow("shortening label") << false << true;
    }
    void styleLabel() {
        QFETCH(bool, autoSize);
        QFETCH(bool, shortening);
        QLabel plain;
        TZpLabel shortLabel;
        // StyleLabel receives a plain QLabel pointer in every row, yet for a TZpLabel the new text
        // must also arrive in Caption().
        QLabel *label = shortening ? &shortLabel : &plain;
        label->setText("old");
        StyleLabel(label, "pathlabel", autoSize);
        QCOMPARE(label->pos(), QPoint(5, 6));
        // The lowest byte of the colour value is red: $000000FF becomes 255,0,0. Read in the usual
        // RGB order it would be blue.
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        QCOMPARE(label->font().pointSize(), 9);
        QVERIFY(label->font().underline());
        QCOMPARE(label->text(), QString("Path"));
        if (shortening)
            QCOMPARE(shortLabel.Caption(), QString("Path"));
        // With autoSize the label fits its text, and the width 123 and height 17 from the table
        // are ignored.
        if (autoSize)
            QCOMPARE(label->size(), label->sizeHint());
        else
            QCOMPARE(label->size(), QSize(123, 17));
    }

    // StyleListView takes no prefix and reads the listview keys. The table has no keys for the
    // frame, so the thin plain box comes from the function itself.
    void styleListView() {
        QTreeView view;
        StyleListView(&view);
        QCOMPARE(view.font().pointSize(), 11);
        QVERIFY(view.font().bold());
        QCOMPARE(view.frameShape(), QFrame::Box);
        QCOMPARE(view.frameShadow(), QFrame::Plain);
        QCOMPARE(view.lineWidth(), 1);
    }

    void missingAndBadValuesLayOutWithoutCrash() {
        // Covers the ways a value can be unusable: a number with trailing letters, an empty value,
        // a word, and keys that are absent, such as broken.height and the whole listview and
        // toolbar groups.
        folder_.UseTables("x=1\n", "broken.left=12abc\nbroken.top=\nbroken.width=wide\nbroken.color=red\n");
        LogCapture log;
        QWidget parent;
        parent.resize(200, 100);
        TESimageFM button(&parent);
        LoadButton(&button, "broken");
        QLineEdit edit(&parent);
        StyleEdit(&edit, "broken");
        QLabel label(&parent);
        StyleLabel(&label, "broken", false);
        SkinImage image(&parent);
        PlaceImage(&image, "broken");
        QTreeView view(&parent);
        StyleListView(&view);
        QWidget panel(&parent);
        BuildToolbar(&panel, nullptr, nullptr);

        // A bad number counts as 0 as a whole: "12abc" does not become 12. Without pictures the
        // button gets the same 5x5 as in buttonPictures.
        QCOMPARE(button.pos(), QPoint(0, 0));
        QCOMPARE(button.size(), QSize(5, 5));
        QCOMPARE(edit.geometry().topLeft(), QPoint(0, 0));
        // The blank after the bracket belongs to the logged text and has to match exactly.
        QVERIFY(log.Contains("GetView( broken.left): not an integer value"));
        QVERIFY(log.Contains("GetView( broken.color): not an integer value"));
        QVERIFY(log.Contains("Can't find \"broken.height\""));
        QVERIFY(log.Contains("Can't find \"broken.normal\""));
        QVERIFY(log.Contains("Can't find \"listview.font\""));
        QVERIFY(log.Lines().contains("Can't load images for \"broken\""));
        QVERIFY(log.Lines().contains("Can't load images for \"toolbar.left\""));
    }

    void toolbar_data() {
        QTest::addColumn<bool>("withLogout");
        QTest::addColumn<bool>("withNewWindow");
        QTest::newRow("background only") << false << false;
        QTest::newRow("logout") << true << false;
        QTest::newRow("both buttons") << true << true;
    }
    void toolbar() {
        QFETCH(bool, withLogout);
        QFETCH(bool, withNewWindow);
        QWidget panel;
        panel.resize(200, 50);
        // Shown first, so that the resize below reaches the toolbar parts at once and they are
        // laid out again.
        panel.show();
        QAction logout;
        QAction newWindow;
        QSignalSpy logoutRuns(&logout, &QAction::triggered);
        QSignalSpy newWindowRuns(&newWindow, &QAction::triggered);
        // A null action means that its button is not built, and the matching pointer in the result
        // is null.
        const ToolbarParts parts =
            BuildToolbar(&panel, withLogout ? &logout : nullptr, withNewWindow ? &newWindow : nullptr);
        // The panel starts 50 high and takes the height of the background pictures, 30.
        QCOMPARE(panel.height(), 30);
        QCOMPARE(parts.logout != nullptr, withLogout);
        QCOMPARE(parts.newWindow != nullptr, withNewWindow);

        // The end pieces keep their widths and the middle fills the rest: 300 - 5 - 7 = 288, which
        // puts the right piece at 5 + 288 = 293.
        panel.resize(300, 30);
        QCOMPARE(parts.left->geometry(), QRect(0, 0, 5, 30));
        QCOMPARE(parts.middle->geometry(), QRect(5, 0, 288, 30));
        QCOMPARE(parts.right->geometry(), QRect(293, 0, 7, 30));
        const QImage shot = panel.grab().toImage();
        // tb_mid.png is only one pixel wide, so green at x = 150 proves that it covers the
        // stretch, down to the last row, 29. The point lies between the two buttons, which start
        // at 104 and 274.
        QCOMPARE(shot.pixelColor(150, 29), QColor(Qt::green));

        if (withLogout) {
            QCOMPARE(parts.logout->pos(), QPoint(104, 4));
            // The button lies over the background, so the user can click it.
            QCOMPARE(panel.childAt(110, 10), parts.logout);
            QTest::mouseClick(parts.logout, Qt::LeftButton, {}, QPoint(2, 2));
        }
        if (withNewWindow) {
            // The button was placed while the panel was 200 wide and has to have moved with the
            // resize, from 174 to 274.
            QCOMPARE(parts.newWindow->pos(), QPoint(300 - 24 - 2, 4));
            QTest::mouseClick(parts.newWindow, Qt::LeftButton, {}, QPoint(2, 2));
        }
        // The spies watch both actions in every row, so an action whose button was not requested
        // must show no run at all.
        QCOMPARE(logoutRuns.count(), withLogout ? 1 : 0);
        QCOMPARE(newWindowRuns.count(), withNewWindow ? 1 : 0);
    }

    // The files in the folder are 30 high and the templates 26, so a panel height of 26 shows
    // which were used. Image templates are keyed by the prefix without ".bitmap". The logout
    // button has no rollover picture and takes the 12x12 of its normal one.
    void toolbarTakesTemplatePictures() {
        SkinTemplates templates;
        templates.images.insert("toolbar.left", Solid({4, 26}, Qt::yellow));
        templates.images.insert("toolbar.middle", Solid({2, 26}, Qt::cyan));
        templates.images.insert("toolbar.right", Solid({3, 26}, Qt::magenta));
        templates.buttons.insert("logoutbutton", {Solid({12, 12}, Qt::black), QPixmap()});
        QWidget panel;
        panel.resize(100, 40);
        QAction logout;
        const ToolbarParts parts = BuildToolbar(&panel, &logout, nullptr, &templates);
        QCOMPARE(panel.height(), 26);
        QCOMPARE(parts.right->geometry(), QRect(97, 0, 3, 26));
        QCOMPARE(parts.logout->size(), QSize(12, 12));
    }

    // Without an action the button is still created and placed, and a click on it must simply do
    // nothing. The panel is its parent and deletes it, so the returned pointer must not be deleted
    // here.
    void addToolbarButtonWithoutAction() {
        QWidget panel;
        TESimageFM *button = AddToolbarButton(&panel, "files", nullptr);
        QCOMPARE(button->parentWidget(), &panel);
        QCOMPARE(button->geometry(), QRect(20, 40, 26, 22));
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(2, 2));
    }
};

QTEST_MAIN(SkinAppliersTest)
#include "test_skin_appliers.moc"
