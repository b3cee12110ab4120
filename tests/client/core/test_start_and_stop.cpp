// Where a new window opens, and the signals that ask the program to stop.
#include "core/util/termination_signals.h"
#include "core/util/window_placement.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>

// Checks the placement of a new window against fixed coordinates, and checks that a raised process
// signal comes out as a Qt signal with its number. Each test slot takes its rows from the slot of
// the same name ending in _data, which Qt Test calls first.
class StartAndStopTest : public QObject {
    Q_OBJECT

private slots:
    void newWindowPosition_data() {
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QPoint>("asker");
        QTest::addColumn<QPoint>("expected");
        // An 800 x 600 window on a 1280 x 1024 screen.
        QTest::newRow("nobody asked: centred") << false << QPoint() << QPoint(240, 212);
        QTest::newRow("28 further") << true << QPoint(100, 50) << QPoint(128, 78);
        QTest::newRow("right edge just fits") << true << QPoint(452, 0) << QPoint(480, 28);
        // 453 + 28 = 481, and 481 + 800 = 1281 passes the width of 1280, so both coordinates start
        // again at 15.
        QTest::newRow("right edge beyond") << true << QPoint(453, 0) << QPoint(15, 15);
        QTest::newRow("bottom beyond") << true << QPoint(0, 397) << QPoint(15, 15);
    }
    void newWindowPosition() {
        QFETCH(bool, asked);
        QFETCH(QPoint, asker);
        QFETCH(QPoint, expected);
        const std::optional<QPoint> last = asked ? std::optional<QPoint>(asker) : std::nullopt;
        QCOMPARE(InitialWindowPosition(last, QSize(800, 600), QRect(0, 0, 1280, 1024)), expected);
    }

    void terminationSignalsReachTheEventLoop_data() {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void terminationSignalsReachTheEventLoop() {
        QFETCH(int, signalNumber);
        // Must exist before the raise: without a handler either signal ends the test process.
        TerminationSignals signals_;
        QSignalSpy requested(&signals_, &TerminationSignals::terminationRequested);
        ::raise(signalNumber); // the process lives on: the handler only notes it
        // The wait runs the event loop, through which the noted signal is delivered.
        QVERIFY(requested.wait(2000));
        QCOMPARE(requested.first().at(0).toInt(), signalNumber);
    }
};

QTEST_GUILESS_MAIN(StartAndStopTest)
#include "test_start_and_stop.moc"
