// Pictures the server made (thumbnails) drawn into a bitmap, and files that are no such picture.
#include "gui/common/jpeg_picture.h"
#include "test_support.h"

#include <QFile>
#include <QTest>

// Writes small one-colour JPEG files and broken ones into a temporary folder and loads them with
// LoadJpegInto, comparing the bitmap's size and pixels afterwards. A prepared bitmap keeps its
// size, a null one takes the picture's, and a failed load has to leave the pixels untouched and
// name the file in its error.
class JpegPictureTest : public QObject {
    Q_OBJECT

    testsupport::TempDir dir_;

    QString Path(const QString &name) const {
        return QString::fromStdString(dir_.path().string()) + "/" + name;
    }

    // JPEG is lossy even at quality 95, so red is checked by thresholds, not by an exact value.
    QString WriteJpeg(const QString &name, QSize size, QColor color) const {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(color);
        picture.save(Path(name), "JPEG", 95);
        return Path(name);
    }

private slots:
    void drawsAtTheTopLeftCorner() {
        const QString file = WriteJpeg("red.jpg", QSize(40, 30), Qt::red);
        QImage bitmap(96, 96, QImage::Format_RGB32);
        bitmap.fill(Qt::white);
        QString error;
        QVERIFY2(LoadJpegInto(bitmap, file, &error), qPrintable(error));
        QCOMPARE(bitmap.size(), QSize(96, 96));
        QVERIFY(qRed(bitmap.pixel(5, 5)) > 240 && qGreen(bitmap.pixel(5, 5)) < 20);
        // The last pixel of the 40 by 30 picture: red here and white at (50, 50) show that it was
        // not stretched over the bitmap.
        QVERIFY(qRed(bitmap.pixel(39, 29)) > 240);
        QCOMPARE(bitmap.pixel(50, 50), QColor(Qt::white).rgb());
    }

    void aNullBitmapTakesThePicturesSize() {
        const QString file = WriteJpeg("blue.jpg", QSize(20, 10), Qt::blue);
        QImage bitmap;
        QString error;
        QVERIFY2(LoadJpegInto(bitmap, file, &error), qPrintable(error));
        QCOMPARE(bitmap.size(), QSize(20, 10));
    }

    void unreadableFilesLeaveTheBitmapAlone_data() {
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("not a picture") << QByteArray("550 No such file\r\n");
        // The length is given because the data contains zero bytes, at which a plain C string
        // would end.
        QTest::newRow("cut short") << QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11);
    }
    void unreadableFilesLeaveTheBitmapAlone() {
        QFETCH(QByteArray, content);
        const QString file = Path("broken.jpg");
        // The rows share one file name, so a leftover would spoil the missing case.
        QFile::remove(file);
        if (!content.isEmpty()) {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(content);
        }
        QImage bitmap(8, 8, QImage::Format_RGB32);
        bitmap.fill(Qt::green);
        const QImage before = bitmap;
        QString error;
        QVERIFY(!LoadJpegInto(bitmap, file, &error));
        QVERIFY2(error.contains(file), qPrintable(error));
        QCOMPARE(bitmap, before);
    }
};

// QImage works without a GUI application.
QTEST_GUILESS_MAIN(JpegPictureTest)
#include "test_jpeg_picture.moc"
