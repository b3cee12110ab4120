// Skin picture loading: the key colour, the double-size variants, masks and view keys.
#include "core/util/log.h"
#include "test_skin_fixture.h"

#include <QTest>

// Each test puts pictures or key tables into the fixture's skin folder, loads them through the
// skin functions and checks the pixels, ratio or failure flag that come back. The tests share one
// folder_, and Qt Test runs init() before each data row, so a row starts from neutral tables.
// Picture files are not covered by that reset: a row that depends on a file being absent has to
// remove it itself.
class SkinPicturesTest : public QObject {
    Q_OBJECT

    SkinTestFolder folder_;

private slots:
    void init() { folder_.UseTables("x=1\n", "x=1\n"); }

    void variantSelection_data() {
        QTest::addColumn<bool>("haveSingle");
        QTest::addColumn<bool>("haveDouble");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QSize>("expectedPixels"); // null size: no picture
        QTest::addColumn<qreal>("expectedRatio");
        QTest::newRow("1x screen takes the plain file") << true << true << 1.0 << QSize(10, 6) << 1.0;
        QTest::newRow("2x screen takes @2x") << true << true << 2.0 << QSize(20, 12) << 2.0;
        QTest::newRow("1.5x screen takes @2x") << true << true << 1.5 << QSize(20, 12) << 2.0;
        QTest::newRow("2x screen falls back to 1x") << true << false << 2.0 << QSize(10, 6) << 1.0;
        // The null size sends the test down its isNull() branch, so the expected ratio in this row
        // and the next is not compared.
        QTest::newRow("1x screen never takes @2x alone") << false << true << 1.0 << QSize() << 1.0;
        QTest::newRow("neither file") << false << false << 2.0 << QSize() << 1.0;
    }
    void variantSelection() {
        QFETCH(bool, haveSingle);
        QFETCH(bool, haveDouble);
        QFETCH(qreal, ratio);
        QFETCH(QSize, expectedPixels);
        QFETCH(qreal, expectedRatio);
        // The rows share folder_ and the file name, so a file left by the row before would hide a
        // missing one. The loader keeps pictures too, yet the second and fourth rows ask for the
        // same name and ratio and expect 20 x 12 and then 10 x 6: a kept picture must not outlast
        // such a change.
        folder_.Remove("data/z2/skin/side.png");
        folder_.Remove("data/z2/skin/side@2x.png");
        if (haveSingle)
            folder_.WritePicture("side.png", QSize(10, 6), Qt::red);
        if (haveDouble)
            folder_.WritePicture("side@2x.png", QSize(20, 12), Qt::green);

        const QPixmap picture = LoadSkinPicture("side.png", ratio);
        if (expectedPixels.isEmpty()) {
            QVERIFY(picture.isNull());
            return;
        }
        QCOMPARE(picture.size(), expectedPixels);
        QCOMPARE(picture.devicePixelRatio(), expectedRatio);
        // 20 x 12 pixels at ratio 2 and 10 x 6 at ratio 1 both take up 10 x 6 in layout, so the
        // choice of file does not shift a window's parts.
        QCOMPARE(picture.deviceIndependentSize().toSize(), QSize(10, 6));
    }

    void keyColourBecomesTransparent_data() {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("expectedAlpha");
        QTest::newRow("exact fuchsia") << QColor(255, 0, 255) << 0;
        // One step off in red is enough to stay opaque: the key is matched exactly, without a
        // tolerance.
        QTest::newRow("near fuchsia stays") << QColor(254, 0, 255) << 255;
        QTest::newRow("other colour stays") << QColor(31, 42, 54) << 255;
    }
    void keyColourBecomesTransparent() {
        QFETCH(QColor, colour);
        QFETCH(int, expectedAlpha);
        // RGB32 stores no alpha, so a transparent pixel after loading can only come from the key
        // colour.
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(Qt::white);
        image.setPixelColor(2, 1, colour);
        folder_.WriteImage("keyed.png", image);

        const QImage loaded = LoadSkinPicture("keyed.png", 1).toImage();
        QCOMPARE(qAlpha(loaded.pixel(2, 1)), expectedAlpha);
        QCOMPARE(qAlpha(loaded.pixel(0, 0)), 255);
    }

    void loadedPicturesAreKept() {
        folder_.WritePicture("kept.png", QSize(3, 3), Qt::blue);
        const QPixmap first = LoadSkinPicture("kept.png", 1);
        const QPixmap second = LoadSkinPicture("kept.png", 1);
        // Pixmaps share a cacheKey() only while they share their data; decoding the file twice
        // would give two different keys.
        QCOMPARE(second.cacheKey(), first.cacheKey());
    }

    void maskHasHolesAtTheKey() {
        // ARGB32 lets one picture hold both kinds of hole: the opaque key colour and a pixel whose
        // alpha is already 0.
        QImage image(6, 4, QImage::Format_ARGB32);
        image.fill(Qt::darkGray);
        image.setPixel(0, 0, kSkinKeyColour);
        image.setPixel(5, 3, kSkinKeyColour);
        image.setPixel(3, 2, qRgba(0, 0, 0, 0)); // already transparent
        // Blue is one short of the key's 255, so this pixel has to stay solid.
        image.setPixel(4, 0, qRgb(255, 0, 254));

        const QImage mask = MaskFromKey(image).toImage();
        QCOMPARE(mask.size(), image.size());
        // One known hole and one known solid pixel serve as references. If they were equal, the
        // comparisons below would prove nothing, hence the check that they differ.
        const QRgb hole = mask.pixel(0, 0);
        const QRgb solid = mask.pixel(1, 1);
        QVERIFY(hole != solid);
        QCOMPARE(mask.pixel(5, 3), hole);
        QCOMPARE(mask.pixel(3, 2), hole);
        QCOMPARE(mask.pixel(4, 0), solid);
        // Set bits are the visible part of a window mask.
        QCOMPARE(QColor(solid), QColor(Qt::color1));
    }

    void lookupByKey_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("expectPicture");
        QTest::addColumn<bool>("expectFailed");
        QTest::newRow("named file") << "good.normal" << true << false;
        // The value "no" gives a null picture without a failure. A caller therefore has to look at
        // failed, not at isNull(), to tell a wanted gap from an error.
        QTest::newRow("no picture wanted") << "none.normal" << false << false;
        QTest::newRow("file missing") << "lost.normal" << false << true;
        QTest::newRow("file not a picture") << "broken.normal" << false << true;
        QTest::newRow("key missing") << "unknown.normal" << false << true;
    }
    void lookupByKey() {
        QFETCH(QString, key);
        QFETCH(bool, expectPicture);
        QFETCH(bool, expectFailed);
        // These tables replace the ones from init(). They leave out "unknown.normal" so that the
        // last row meets a key that is not there.
        folder_.UseTables("x=1\n", "good.normal=good.png\nnone.normal=no\nlost.normal=lost.png\n"
                                   "broken.normal=broken.png\n");
        folder_.WritePicture("good.png", QSize(2, 2), Qt::red);
        folder_.WriteFile("data/z2/skin/broken.png", "not a picture at all");

        const SkinPictureLookup lookup = LoadSkinPictureOfKey(key, 1);
        QCOMPARE(!lookup.picture.isNull(), expectPicture);
        QCOMPARE(lookup.failed, expectFailed);
    }
};

QTEST_MAIN(SkinPicturesTest)
#include "test_skin_pictures.moc"
