// The image button: sizing from its pictures and caption, painting with and without the
// mouse over it, clicks.
#include "gui/skin/image_button.h"

#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>

namespace {

// The size is in device pixels. The ratio is only a tag set afterwards, so an 80x40 picture with
// ratio 2 counts as 40x20 in layout.
QPixmap Solid(QSize size, QColor colour, qreal ratio = 1) {
    QPixmap picture(size);
    picture.fill(colour);
    picture.setDevicePixelRatio(ratio);
    return picture;
}

// Delivers the event straight to the widget before returning, so the hover state is settled for
// the next line and the real cursor doesn't matter.
void Hover(QWidget &widget) {
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(&widget, &enter);
}

// Renders the widget into an image, which works without showing it on the screen.
QColor PixelAt(QWidget &widget, QPoint point) {
    return widget.grab().toImage().pixelColor(point);
}

} // namespace

// Each slot builds its own button, so no state passes from one test to the next. A slot ending in
// _data supplies the rows for the slot of the same name.
class SkinButtonTest : public QObject {
    Q_OBJECT

private slots:
    void sizing_data() {
        QTest::addColumn<QPixmap>("normal");
        QTest::addColumn<QPixmap>("rollover");
        QTest::addColumn<bool>("autosize");
        QTest::addColumn<QString>("caption");   // shown when not empty
        QTest::addColumn<QSize>("pictureArea"); // the size without the caption's part
        QTest::newRow("larger rollover wins")
            << Solid({40, 20}, Qt::red) << Solid({44, 22}, Qt::green) << true << QString() << QSize(44, 22);
        // Width and height are chosen separately: 50 comes from the normal picture, 25 from the
        // rollover.
        QTest::newRow("each side from its larger picture")
            << Solid({50, 10}, Qt::red) << Solid({30, 25}, Qt::green) << true << QString() << QSize(50, 25);
        QTest::newRow("caption adds its line")
            << Solid({40, 20}, Qt::red) << Solid({44, 22}, Qt::green) << true << "Go" << QSize(44, 22);
        // Null pictures count as 0x0, which leaves the minimum of 5 per side to decide.
        QTest::newRow("no pictures") << QPixmap() << QPixmap() << true << QString() << QSize(5, 5);
        QTest::newRow("tiny pictures grow to the minimum")
            << Solid({2, 3}, Qt::red) << QPixmap() << true << QString() << QSize(5, 5);
        // The larger picture is 88x44 device pixels; divided by its ratio of 2 it gives 44x22.
        QTest::newRow("double-size pictures count half")
            << Solid({80, 40}, Qt::red, 2) << Solid({88, 44}, Qt::green, 2) << true << QString()
            << QSize(44, 22);
        // Nothing in the test resizes the button, so 60x60 is the size a new one starts with.
        QTest::newRow("without autosize the size stays")
            << Solid({40, 20}, Qt::red) << Solid({44, 22}, Qt::green) << false << QString() << QSize(60, 60);
    }
    // Autosize is switched on before the pictures arrive, so the setters themselves have to re-run
    // the sizing.
    void sizing() {
        QFETCH(QPixmap, normal);
        QFETCH(QPixmap, rollover);
        QFETCH(bool, autosize);
        QFETCH(QString, caption);
        QFETCH(QSize, pictureArea);
        TESimageFM button;
        button.SetAutosize(autosize);
        button.SetCaption(caption);
        button.SetShowCaption(!caption.isEmpty());
        button.SetPicture1(normal);
        button.SetPicture2(rollover);
        QSize expected = pictureArea;
        // The caption takes one line of the button's own font plus 2 pixels, below the 22 pixels
        // of the picture in that row.
        if (!caption.isEmpty())
            expected.rheight() += QFontMetrics(button.font()).height() + 2;
        QCOMPARE(button.size(), expected);
    }

    // Here autosize comes last, so switching it on must size the button from what is already set.
    // The width is exactly the caption's advance, with no side margin.
    void captionWiderThanPicturesWidensTheButton() {
        TESimageFM button;
        button.SetPicture1(Solid({10, 10}, Qt::red));
        button.SetCaption("A caption much wider than ten pixels");
        button.SetShowCaption(true);
        button.SetAutosize(true);
        QCOMPARE(button.width(), QFontMetrics(button.font()).horizontalAdvance(button.Caption()));
    }

    void fontChangeResizesACaptionedButton() {
        TESimageFM button;
        button.SetPicture1(Solid({40, 20}, Qt::red));
        button.SetCaption("Go");
        button.SetShowCaption(true);
        button.SetAutosize(true);
        QFont larger = button.font();
        // A height in pixels this large makes the caption line clearly differ from the one in the
        // default font.
        larger.setPixelSize(40);
        // No setter of the button follows, so the resize has to come from its own reaction to the
        // font change.
        button.setFont(larger);
        QCOMPARE(button.height(), 20 + QFontMetrics(larger).height() + 2);
    }

    // The hint names the button for assistive technology, unless it has a name of its own.
    void hintNamesTheButton() {
        TESimageFM button;
        button.setToolTip("Home folder");
        QCOMPARE(button.accessibleName(), QString("Home folder"));
        // A later hint must replace the name taken from an earlier one, not just fill an empty
        // name.
        button.setToolTip("Back home");
        QCOMPARE(button.accessibleName(), QString("Back home"));
        // From here on the name differs from the last hint, which marks it as set by the caller,
        // and hints must leave it alone.
        button.setAccessibleName("Own name");
        button.setToolTip("Another hint");
        QCOMPARE(button.accessibleName(), QString("Own name"));
    }

    // The floor holds for each side by itself: 2 and 3 both become 5.
    void smallestSizeWithoutAutosize() {
        TESimageFM button;
        button.resize(2, 3);
        button.SetColor(Qt::white); // any change re-runs the sizing
        QCOMPARE(button.size(), QSize(5, 5));
    }

    void shownPicture_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<bool>("haveRollover");
        QTest::addColumn<bool>("disableAfterHover");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("normal at rest") << true << false << true << false << QColor(Qt::red);
        QTest::newRow("rollover under the mouse") << true << true << true << false << QColor(Qt::green);
        // This row disables the button before the mouse enters, the next one while the mouse is
        // already over it. Both must fall back to the normal picture.
        QTest::newRow("disabled under the mouse") << false << true << true << false << QColor(Qt::red);
        QTest::newRow("disabled while hovered") << true << true << true << true << QColor(Qt::red);
        // Without a second picture, hovering keeps the normal one instead of painting nothing.
        QTest::newRow("no rollover under the mouse") << true << true << false << false << QColor(Qt::red);
    }
    // The order matters: enabled is applied before the hover, disableAfterHover after it, so the
    // two disabled rows take different paths.
    void shownPicture() {
        QFETCH(bool, enabled);
        QFETCH(bool, hovered);
        QFETCH(bool, haveRollover);
        QFETCH(bool, disableAfterHover);
        QFETCH(QColor, expected);
        TESimageFM button;
        button.SetPicture1(Solid({20, 10}, Qt::red));
        if (haveRollover)
            button.SetPicture2(Solid({20, 10}, Qt::green));
        button.SetAutosize(true);
        button.setEnabled(enabled);
        if (hovered)
            Hover(button);
        if (disableAfterHover)
            button.setEnabled(false);
        // Autosize makes the button 20x10 like its pictures, so this point lies in the middle of
        // whichever one is painted.
        QCOMPARE(PixelAt(button, {10, 5}), expected);
    }

    void leavingEndsTheRollover() {
        TESimageFM button;
        button.SetPicture1(Solid({20, 10}, Qt::red));
        button.SetPicture2(Solid({20, 10}, Qt::green));
        button.SetAutosize(true);
        Hover(button);
        // A leave event carries no position, so a plain QEvent will do.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&button, &leave);
        // Both the reported state and the painted result are checked, since either could lag
        // behind the other.
        QVERIFY(!button.IsHot());
        QCOMPARE(PixelAt(button, {10, 5}), QColor(Qt::red));
    }

    // The picture is centred with the left edge rounded toward zero, at the top; the rest
    // of the button shows its colour.
    void pictureCentredAtTheTop_data() {
        QTest::addColumn<int>("buttonWidth");
        QTest::addColumn<int>("expectedLeft");
        // (50 - 20) / 2 = 15.
        QTest::newRow("even difference") << 50 << 15;
        // (51 - 20) / 2 = 15.5, which becomes 15.
        QTest::newRow("odd difference") << 51 << 15;
        // (15 - 20) / 2 = -2.5, which becomes -2; rounding down would give -3.
        QTest::newRow("picture wider than the button") << 15 << -2;
    }
    void pictureCentredAtTheTop() {
        QFETCH(int, buttonWidth);
        QFETCH(int, expectedLeft);
        TESimageFM button;
        button.SetColor(Qt::blue);
        // The size is set before the picture, which must not change it, as the expected edges
        // depend on this width.
        button.resize(buttonWidth, 30);
        button.SetPicture1(Solid({20, 10}, Qt::red));
        const QImage shot = button.grab().toImage();
        // With a left edge of -2 there is no column before the picture to look at.
        if (expectedLeft > 0)
            QCOMPARE(shot.pixelColor(expectedLeft - 1, 0), QColor(Qt::blue));
        QCOMPARE(shot.pixelColor(qMax(expectedLeft, 0), 0), QColor(Qt::red));
        // The bottom right pixel of the 20x10 picture, in column 15 + 19 = 34 or, when the picture
        // is cut off, in the button's last column, 14.
        QCOMPARE(shot.pixelColor(qMin(expectedLeft + 19, buttonWidth - 1), 9), QColor(Qt::red));
        if (expectedLeft + 20 < buttonWidth)
            QCOMPARE(shot.pixelColor(expectedLeft + 20, 0), QColor(Qt::blue));
        // Row 10 is the first one below the picture, so this shows that it sits at the top and
        // isn't centred vertically.
        QCOMPARE(shot.pixelColor(qMax(expectedLeft, 0), 10), QColor(Qt::blue));
    }

    void hotRectangleFramesTheButton_data() {
        QTest::addColumn<bool>("hotRectangle");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<QColor>("expectedCorner");
        QTest::newRow("frame under the mouse") << true << true << QColor(Qt::yellow);
        QTest::newRow("no frame at rest") << true << false << QColor(Qt::black);
        QTest::newRow("frame switched off") << false << true << QColor(Qt::black);
    }
    void hotRectangleFramesTheButton() {
        QFETCH(bool, hotRectangle);
        QFETCH(bool, hovered);
        QFETCH(QColor, expectedCorner);
        TESimageFM button;
        button.resize(30, 30);
        button.SetHotColor(Qt::yellow);
        button.SetHotRectangle(hotRectangle);
        if (hovered)
            Hover(button);
        const QImage shot = button.grab().toImage();
        QCOMPARE(shot.pixelColor(0, 0), expectedCorner);
        // Opposite corners together show that the frame reaches all four edges; the middle pixel
        // shows that it is an outline, not a filled box.
        QCOMPARE(shot.pixelColor(29, 29), expectedCorner);
        QCOMPARE(shot.pixelColor(15, 15), QColor(Qt::black));
    }

    void clicks_data() {
        QTest::addColumn<bool>("releaseInside");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("expectedClicks");
        QTest::newRow("press and release inside") << true << true << 1;
        // The release goes to the button that took the press, though its position (40, 40) lies
        // outside the 20x20 area.
        QTest::newRow("released outside") << false << true << 0;
        QTest::newRow("disabled") << true << false << 0;
    }
    void clicks() {
        QFETCH(bool, releaseInside);
        QFETCH(bool, enabled);
        QFETCH(int, expectedClicks);
        TESimageFM button;
        button.resize(20, 20);
        button.setEnabled(enabled);
        // The spy has to be connected before the press, or early signals would go uncounted.
        QSignalSpy clicked(&button, &TESimageFM::clicked);
        QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(&button, Qt::LeftButton, {}, releaseInside ? QPoint(6, 6) : QPoint(40, 40));
        QCOMPARE(clicked.count(), expectedClicks);
    }

    void copyButtonPicturesTakesBoth() {
        TESimageFM source;
        source.SetPicture1(Solid({8, 8}, Qt::red));
        source.SetPicture2(Solid({12, 9}, Qt::green));
        TESimageFM target;
        // With autosize on, copying must also resize the target, to the larger side of each
        // picture: 12x9.
        target.SetAutosize(true);
        CopyButtonPictures(target, source);
        // Equal cache keys mean that both buttons share the same pixmap data, which is stricter
        // than looking alike.
        QCOMPARE(target.Picture1().cacheKey(), source.Picture1().cacheKey());
        QCOMPARE(target.Picture2().cacheKey(), source.Picture2().cacheKey());
        QCOMPARE(target.size(), QSize(12, 9));
    }
};

QTEST_MAIN(SkinButtonTest)
#include "test_skin_button.moc"
