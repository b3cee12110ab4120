// The sliding companion window: distance from time, end states, toggling while sliding
// and following the anchor. Time is stepped by hand; each step runs one animation tick.
#include "gui/skin/form_slider.h"

#include <QTest>

namespace {

// Stands in for real time: NowMs() returns the same value until Set() changes it, so a slide's
// position depends on the test's numbers and not on how fast the machine runs.
class SteppedClock : public SliderClock {
public:
    qint64 NowMs() const override { return now_; }
    void Set(qint64 ms) { now_ = ms; }

private:
    qint64 now_ = 1000;
};

using Direction = TZpFormSlider::Direction;

} // namespace

// Each test gets a fresh anchor, companion window and slider from init(), starts a slide, sets the
// clock and calls Tick() by hand, then compares position, state and visibility. The slide covers
// 200 pixels, the companion's width, and the expected positions correspond to 500 pixels per
// second where no speed is set. Only the last test leaves the ticking to the slider's own timer.
class SkinSliderTest : public QObject {
    Q_OBJECT

    SteppedClock clock_;
    QWidget *anchor_ = nullptr;
    QWidget *moved_ = nullptr;
    TZpFormSlider *slider_ = nullptr;

    // The clock is set before the tick because Tick() works out the distance from the time it
    // reads.
    void StepTo(qint64 ms) {
        clock_.Set(ms);
        slider_->Tick();
    }
    // Ends in the Out state in a single tick: 10 seconds is far beyond the 400 ms that 200 pixels
    // take at 500 pixels per second.
    void RunOut() {
        slider_->SlideOut();
        StepTo(clock_.NowMs() + 10000);
    }

private slots:
    // Anchor at (100, 100), 400 x 300; the companion window 200 x 150.
    void init() {
        // clock_ outlives the single test, and the tests count in absolute times from 1000, so the
        // time left by the test before must be reset.
        clock_.Set(1000);
        // Skinned windows have no frame: positions and sizes are those of the frame.
        anchor_ = new QWidget(nullptr, Qt::FramelessWindowHint);
        anchor_->setGeometry(100, 100, 400, 300);
        // The companion has no parent, so its position is in screen coordinates like the anchor's.
        // It stays hidden here; showing it is left to the slider.
        moved_ = new QWidget(nullptr, Qt::FramelessWindowHint);
        moved_->resize(200, 150);
        slider_ = new TZpFormSlider(moved_, &clock_);
        slider_->SetAnchorForm(anchor_);
        anchor_->show();
    }
    void cleanup() {
        // Neither window has a parent that would delete it, and init() overwrites both pointers
        // for the next row.
        delete moved_;
        delete anchor_;
    }

    void distanceFromSpeedAndTime_data() {
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("elapsed");
        QTest::addColumn<int>("expectedDistance");
        QTest::newRow("500 px/s for 0.2 s") << 500 << 200 << 100;
        // 333 * 20 / 1000 is 6.66, which becomes 7. The next rows give 0.5, which becomes 1, and
        // 0.24, which becomes 0.
        QTest::newRow("rounded up") << 333 << 20 << 7;
        QTest::newRow("half rounds away from zero") << 500 << 1 << 1;
        QTest::newRow("rounded down to nothing") << 12 << 20 << 0;
    }
    void distanceFromSpeedAndTime() {
        QFETCH(int, speed);
        QFETCH(int, elapsed);
        QFETCH(int, expectedDistance);
        slider_->SetSlideSpeed(speed);
        slider_->SlideOut();
        // A tick with no time elapsed puts the window at its starting place, so startX is read
        // before any distance is added.
        StepTo(1000);
        const int startX = moved_->x();
        StepTo(1000 + elapsed);
        QCOMPARE(moved_->x() - startX, expectedDistance);
    }

    void slideOutAndIn_data() {
        QTest::addColumn<Direction>("direction");
        QTest::addColumn<int>("xOffset");
        QTest::addColumn<int>("outAt200");
        QTest::addColumn<int>("outEnd");
        QTest::addColumn<int>("inAt200");
        QTest::addColumn<int>("inEnd");
        // The anchor's right edge is at 500. Tucked in, the companion starts at 500 - 200 = 300;
        // after 200 ms it is at 400 and it ends at 500, touching the edge from outside.
        QTest::newRow("right") << Direction::Right << 0 << 400 << 500 << 400 << 300;
        QTest::newRow("right with offset") << Direction::Right << 10 << 410 << 510 << 410 << 310;
        QTest::newRow("left") << Direction::Left << 0 << 0 << -100 << 0 << 100;
        // The offset shifts the tucked-in place from 100 to 90, while the outer end stays at 100 -
        // 200 = -100. Sliding out reaches 90 - 100 = -10 after 200 ms; sliding in starts from -100
        // and so passes 0.
        QTest::newRow("left with offset") << Direction::Left << -10 << -10 << -100 << 0 << 90;
    }
    void slideOutAndIn() {
        QFETCH(Direction, direction);
        QFETCH(int, xOffset);
        QFETCH(int, outAt200);
        QFETCH(int, outEnd);
        QFETCH(int, inAt200);
        QFETCH(int, inEnd);
        slider_->SetSlideDirection(direction);
        slider_->SetXOffset(xOffset);
        slider_->SetTopAlign(15);

        slider_->SlideOut();
        QCOMPARE(slider_->CurrentState(), TZpFormSlider::SlidingOut);
        QVERIFY(slider_->IsTicking());
        StepTo(1200);
        QCOMPARE(moved_->pos(), QPoint(outAt200, 115));
        QVERIFY(moved_->isVisible());
        // 500 ms would give 250 pixels, more than the slide is long, so this checks that the
        // position stops at its end value.
        StepTo(1500);
        QCOMPARE(slider_->CurrentState(), TZpFormSlider::Out);
        QCOMPARE(moved_->pos(), QPoint(outEnd, 115));
        QVERIFY(!slider_->IsTicking());

        // The idle gap must not count: the way back is timed from SlideIn() at 5000, so 5200 again
        // means 100 pixels.
        clock_.Set(5000);
        slider_->SlideIn();
        QCOMPARE(slider_->CurrentState(), TZpFormSlider::SlidingIn);
        StepTo(5200);
        QCOMPARE(moved_->x(), inAt200);
        QVERIFY(moved_->isVisible());
        StepTo(5500);
        QCOMPARE(slider_->CurrentState(), TZpFormSlider::In);
        QCOMPARE(moved_->x(), inEnd);
        QVERIFY(!moved_->isVisible());
        QVERIFY(!slider_->IsTicking());
    }

    void toggleWhileSlidingDoesNothing() {
        slider_->ToggleSlide();
        StepTo(1100);
        // Had this press restarted the slide at 1100, the window would be at 350 at 1200 instead
        // of 400.
        slider_->ToggleSlide();
        QCOMPARE(slider_->CurrentState(), TZpFormSlider::SlidingOut);
        StepTo(1200);
        QCOMPARE(moved_->x(), 400); // still timed from the first press
        StepTo(2000);
        QCOMPARE(slider_->CurrentState(), TZpFormSlider::Out);
        slider_->ToggleSlide();
        QCOMPARE(slider_->CurrentState(), TZpFormSlider::SlidingIn);
        slider_->ToggleSlide();
        QCOMPARE(slider_->CurrentState(), TZpFormSlider::SlidingIn);
    }

    // SlideIn() in the In state and SlideOut() in the Out state change nothing and start no
    // ticking.
    void slidesOnlyFromTheirStartState() {
        slider_->SlideIn();
        QCOMPARE(slider_->CurrentState(), TZpFormSlider::In);
        QVERIFY(!slider_->IsTicking());
        RunOut();
        slider_->SlideOut();
        QCOMPARE(slider_->CurrentState(), TZpFormSlider::Out);
        QVERIFY(!slider_->IsTicking());
    }

    void followsTheAnchorWhileOut_data() {
        QTest::addColumn<Direction>("direction");
        QTest::addColumn<int>("expectedX");
        QTest::newRow("right") << Direction::Right << 550;
        QTest::newRow("left") << Direction::Left << -50;
    }
    void followsTheAnchorWhileOut() {
        QFETCH(Direction, direction);
        QFETCH(int, expectedX);
        slider_->SetSlideDirection(direction);
        slider_->SetTopAlign(5);
        RunOut();
        // Hidden on purpose: following the anchor has to bring the window back as well as move it.
        moved_->hide();
        // Nothing runs the event loop before the check, so the slider has to react within the move
        // itself. To the right that gives 150 + 400 = 550, to the left 150 - 200 = -50, and the
        // top is 120 + 5 = 125.
        anchor_->move(150, 120);
        QCOMPARE(moved_->pos(), QPoint(expectedX, 125));
        QVERIFY(moved_->isVisible());
    }

    void staysHiddenWhenTheAnchorMovesWhileIn() {
        anchor_->move(150, 120);
        QVERIFY(!moved_->isVisible());
        QCOMPARE(slider_->CurrentState(), TZpFormSlider::In);
    }

    void aReplacedAnchorIsNoLongerFollowed() {
        RunOut();
        QWidget other;
        other.setGeometry(0, 0, 100, 100);
        slider_->SetAnchorForm(&other);
        // Read after the change of anchor, so that a move caused by SetAnchorForm() itself does
        // not count.
        const QPoint before = moved_->pos();
        anchor_->move(300, 300);
        QCOMPARE(moved_->pos(), before);
    }

    void theTimerDrivesASlide() {
        slider_->SlideOut();
        // No Tick() is called here. The time is already past the end, so the slide finishes as
        // soon as the slider's timer fires in the event loop that qWaitFor() runs.
        clock_.Set(1000 + 10000);
        QVERIFY(QTest::qWaitFor([&] { return slider_->CurrentState() == TZpFormSlider::Out; }, 2000));
    }
};

QTEST_MAIN(SkinSliderTest)
#include "test_skin_slider.moc"
