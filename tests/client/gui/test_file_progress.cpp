// The transfer progress: thirds of a percent, when the bar and the status line are drawn,
// and the bar's pixels at 1x and 2x.
#include "core/files/transfer_progress.h"
#include "core/session/storage_session.h"
#include "core/util/process_services.h"
#include "core/util/tables.h"
#include "gui/filepage/transfer_progress_bar.h"
#include "session_internals.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>

// Feeds counts of transferred bytes to TransferProgress and to the bar, and checks the numbers,
// signals and pixels that result. The progress tests call OnTransferProgress as a transfer would
// and watch the session's runningChanged signal for drawings and statusText for the status line;
// whether a report is drawn depends on the session being busy and not cancelled. The bar tests
// skip the session and render the widget into an image. The tables loaded in initTestCase supply
// the view values that the bar reads.
class FileProgressTest : public QObject {
    Q_OBJECT

    const QColor first_{0x40, 0x80, 0xC0};
    // Both colours differ from each other, from the black frame and from the white ground, so a
    // pixel shows which part drew it.
    const QColor second_{0xF0, 0xE0, 0x10};

    // The bar rendered onto white at the given scale.
    QImage Render(TransferProgressBar &bar, qreal scale) {
        // The image is measured in device pixels: a bar of 40 by 10 at scale 2 needs 80 by 20. The
        // ratio set next makes the painter scale logical coordinates to that size.
        QImage image((bar.size() * scale), QImage::Format_ARGB32);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::white);
        bar.render(&image, QPoint(), QRegion(), QWidget::RenderFlags()); // no window background
        return image;
    }

private slots:
    void initTestCase() {
        // The folder is set before the reload, so that the tables come from the source tree.
        SetProgramFolderOverride(qEnvironmentVariable("QUORIX_SOURCE_DIR") + "/");
        ReloadTables();
    }

    void viewColours_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<QColor>("colour");
        // The lowest byte is red: 0x00C08040 splits into red 0x40, green 0x80 and blue 0xC0.
        QTest::newRow("blue byte is the high one") << 0x00C08040 << QColor(0x40, 0x80, 0xC0);
        QTest::newRow("pure red") << 0x000000FF << QColor(255, 0, 0);
        QTest::newRow("pure blue") << 0x00FF0000 << QColor(0, 0, 255);
        QTest::newRow("top byte ignored") << int(0x7F102030) << QColor(0x30, 0x20, 0x10);
    }
    void viewColours() {
        QFETCH(int, value);
        QFETCH(QColor, colour);
        QCOMPARE(ColorFromViewInt(value), colour);
    }

    void barTakesColoursAndAreaFromTheViewTable() {
        TransferProgressBar bar;
        QCOMPARE(bar.size(), QSize(GetViewInt("progress.width"), GetViewInt("progress.height")));
        // One of one fills the whole area, so the columns sampled below are inside the bar.
        bar.DrawProgressBar(1, 1);
        const QImage image = Render(bar, 1);
        const int middle = bar.height() / 2;
        // Column 0 belongs to the frame, so the stripes start with the first colour in column 1.
        // The middle row keeps clear of the frame's top and bottom lines.
        QCOMPARE(image.pixelColor(1, middle), ColorFromViewInt(GetViewInt("progress.barcolor1")));
        QCOMPARE(image.pixelColor(2, middle), ColorFromViewInt(GetViewInt("progress.barcolor2")));
    }

    void barWidth_data() {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("width");
        QTest::newRow("half") << qint64(50) << qint64(100) << 150;
        // 1 * 300 / 200 is 1.5, which becomes 2; cutting off the fraction would give 1.
        QTest::newRow("rounded to nearest") << qint64(1) << qint64(200) << 2; // 1.5 pixels
        // 250 * 300 / 100 would be 750 pixels, held to the area's 300.
        QTest::newRow("more than the total stops at the area") << qint64(250) << qint64(100) << 300;
        QTest::newRow("no total draws nothing") << qint64(5) << qint64(0) << 0;
        QTest::newRow("nothing yet draws nothing") << qint64(0) << qint64(100) << 0;
    }
    void barWidth() {
        QFETCH(qint64, count);
        QFETCH(qint64, total);
        QFETCH(int, width);
        TransferProgressBar bar;
        bar.SetBarArea(300, 12);
        bar.DrawProgressBar(count, total);
        QCOMPARE(bar.BarWidth(), width);
    }

    void barPixels_data() {
        QTest::addColumn<qreal>("scale");
        QTest::newRow("1x") << 1.0;
        QTest::newRow("2x") << 2.0;
    }
    void barPixels() {
        QFETCH(qreal, scale);
        TransferProgressBar bar;
        bar.SetColors(first_, second_);
        bar.SetBarArea(40, 10);
        // Half of 40 puts the bar in columns 0 to 19: frame at 0 and 19, stripes from 1 to 18.
        bar.DrawProgressBar(1, 2); // 20 pixels
        const QImage image = Render(bar, scale);
        const int s = int(scale);
        // Device pixel of logical (x, y), at every sub-pixel: no blending at any scale.
        const auto at = [&](int x, int y) {
            const QColor colour = image.pixelColor(x * s, y * s);
            for (int dx = 0; dx < s; ++dx)
                for (int dy = 0; dy < s; ++dy)
                    if (image.pixelColor(x * s + dx, y * s + dy) != colour)
                        return QColor(Qt::transparent);
            return colour;
        };
        const QColor black(Qt::black);
        for (int x = 1; x < 19; ++x)
            QCOMPARE(at(x, 5), x % 2 == 1 ? first_ : second_);
        for (int y = 0; y < 10; ++y) {
            QCOMPARE(at(0, y), black);
            QCOMPARE(at(19, y), black);
        }
        for (int x = 0; x < 20; ++x) {
            QCOMPARE(at(x, 0), black);
            QCOMPARE(at(x, 9), black);
        }
        QCOMPARE(at(20, 5), QColor(Qt::white)); // the rest of the area stays as it was
        bar.Clear();
        // This pixel held the first colour before, so white shows that Clear removed the bar.
        QCOMPARE(Render(bar, scale).pixelColor(1 * s, 5 * s), QColor(Qt::white));
    }

    void reportsDrawOnlyGrowth() {
        StorageSession session;
        TransferProgress progress(session);
        QSignalSpy draws(&session.Activity(), &SessionActivity::runningChanged);
        session.SetBusy(true);
        progress.OnTransferProgress(10, 100);
        // 10 of 100 is 10 percent, or 30 thirds; a full transfer is 300.
        QCOMPARE(progress.DrawnThirds(), 30);
        progress.OnTransferProgress(10, 100); // no growth: the drawn progress starts over
        QCOMPARE(progress.DrawnThirds(), 0);
        // 33 comes from the count itself, 11 * 300 / 100, not from the growth of 1 since the last
        // report.
        progress.OnTransferProgress(11, 100);
        QCOMPARE(progress.DrawnThirds(), 33);
        // Growth too small to reach the next third draws nothing.
        progress.OnTransferProgress(11, 100000000);
        // The two drawings are those that reached 30 and 33. The sum is 11 because repeated bytes
        // are not added again: 10, then 0, then 1, then 0.
        QCOMPARE(draws.size(), 2);
        QCOMPARE(progress.TransferSum(), 11);
    }

    void notBusyCountsWithoutDrawing() {
        StorageSession session;
        TransferProgress progress(session);
        QSignalSpy draws(&session.Activity(), &SessionActivity::runningChanged);
        progress.OnTransferProgress(50, 100);
        // The value is still worked out, 50 * 300 / 100, though the idle session gets no drawing.
        QCOMPARE(progress.DrawnThirds(), 150);
        QVERIFY(draws.isEmpty());
    }

    void sumRunsOverFiles() {
        StorageSession session;
        TransferProgress progress(session);
        // Counts are positions within a file, so the two reports add 400 and then 600, not 1400.
        // The finished request keeps those 1000 in the sum, and the next file's 300 makes 1300.
        progress.OnTransferProgress(400, 1000);
        progress.OnTransferProgress(1000, 1000);
        emit SessionInternals::Ftp(session).requestDone(FtpRequest::Get, true); // the next file counts from 0
        progress.OnTransferProgress(300, 500);
        QCOMPARE(progress.TransferSum(), 1300);
        progress.Reset();
        QCOMPARE(progress.TransferSum(), 0);
        QCOMPARE(progress.DrawnThirds(), 0);
    }

    void cancelledTransferDrawsNothing() {
        StorageSession session;
        TransferProgress progress(session);
        QSignalSpy draws(&session.Activity(), &SessionActivity::runningChanged);
        QSignalSpy texts(&progress, &TransferProgress::statusText);
        session.SetBusy(true);
        progress.OnTransferProgress(50, 100);
        // Cancelled after one drawn report, so the single drawing counted below is the one for 50
        // of 100; the later report takes the drawn value from 150 back to 0.
        session.SetCancel(true);
        progress.OnTransferProgress(100, 100);
        QCOMPARE(progress.DrawnThirds(), 0);
        QCOMPARE(draws.size(), 1);
        QVERIFY(texts.isEmpty());
    }

    void statusLineOncePerSecondAndAtTheEnd() {
        StorageSession session;
        TransferProgress progress(session);
        QSignalSpy texts(&progress, &TransferProgress::statusText);
        session.Announce().StartTransfer();
        QVERIFY(progress.Running());
        progress.OnTransferProgress(10, 100);
        QVERIFY(texts.isEmpty());
        // Waits up to about three seconds and stops at the first text. The counts run from 11 to
        // 40 at most: they grow with each report and stay below the total, so the text comes from
        // the elapsed time and not from the end of the file.
        for (int step = 1; step <= 30 && texts.isEmpty(); ++step) {
            QTest::qWait(100);
            progress.OnTransferProgress(10 + step, 100);
        }
        QCOMPARE(texts.size(), 1);
        progress.OnTransferProgress(99, 100);
        QCOMPARE(texts.size(), 1); // the next one waits for the next second
        // Reaching the total writes the line at once, without waiting for the next second.
        progress.OnTransferProgress(100, 100);
        QCOMPARE(texts.size(), 2);
        QCOMPARE(texts.last().at(0).toString(), TransferStatusText(100, 100));
        session.Announce().EndActivity();
        QVERIFY(!progress.Running());
    }
};

QTEST_MAIN(FileProgressTest)
#include "test_file_progress.moc"
