/*
 * Animates a companion window out from behind an anchor window and back, as a state machine
 * stepped by a timer. SlideOut and SlideIn enter a sliding state through Start, Tick places the
 * window by elapsed time, and Finish settles it in Out or In. While it is out, an event filter on
 * the anchor keeps the two side by side.
 */
#include "gui/skin/form_slider.h"

#include <QElapsedTimer>
#include <QEvent>
#include <cmath>

namespace {

class MonotonicClock : public SliderClock {
public:
    MonotonicClock() { timer_.start(); }
    qint64 NowMs() const override { return timer_.elapsed(); }

private:
    QElapsedTimer timer_;
};

// Sliders created without a clock share this one. It counts from its first use, which is enough
// because only differences between readings are used.
const SliderClock &SystemSliderClock() {
    static const MonotonicClock clock;
    return clock;
}

} // namespace

TZpFormSlider::TZpFormSlider(QWidget *moved, const SliderClock *clock)
    : QObject(moved), moved_(moved), clock_(clock ? clock : &SystemSliderClock()) {
    timer_.setInterval(kTickMs);
    connect(&timer_, &QTimer::timeout, this, &TZpFormSlider::Tick);
}

void TZpFormSlider::SetAnchorForm(QWidget *anchor) {
    // The old anchor's filter goes first, or its moves would still reach this object. Passing null
    // just detaches.
    if (anchor_)
        anchor_->removeEventFilter(this);
    anchor_ = anchor;
    if (anchor_)
        anchor_->installEventFilter(this);
}

void TZpFormSlider::SlideOut() {
    if (state_ != In || !moved_ || !anchor_)
        return;
    const QRect a = anchor_->frameGeometry();
    const int width = moved_->frameGeometry().width();
    // Hidden before it is moved, so the window does not visibly jump to its starting place.
    moved_->hide();
    moved_->move(direction_ == Direction::Right ? a.x() + a.width() - width - 6 : a.x(), a.y() + topAlign_);
    // Shown behind the anchor without taking the focus, so it appears to come out from under it.
    moved_->setAttribute(Qt::WA_ShowWithoutActivating);
    moved_->show();
    anchor_->raise();
    Start(SlidingOut);
}

void TZpFormSlider::SlideIn() {
    if (state_ == Out)
        Start(SlidingIn);
}

void TZpFormSlider::ToggleSlide() {
    if (state_ == Out)
        SlideIn();
    else if (state_ == In)
        SlideOut();
}

void TZpFormSlider::Start(State sliding) {
    state_ = sliding;
    // Tick measures the distance from this moment, so it must be reset for every slide.
    startMs_ = clock_->NowMs();
    timer_.start();
}

void TZpFormSlider::Tick() {
    // The anchor is held by QPointer and reads as null once destroyed, which ends the ticking
    // here.
    if ((state_ != SlidingOut && state_ != SlidingIn) || !moved_ || !anchor_) {
        timer_.stop();
        return;
    }
    const qint64 elapsed = clock_->NowMs() - startMs_;
    // Computed from total elapsed time, not added up per tick, so late ticks do not slow the
    // slide. At 500 pixels per second, 100 ms gives 50 pixels.
    const int distance = static_cast<int>(std::lround(slideSpeed_ / 1000.0 * static_cast<double>(elapsed)));
    // Read again on each tick, so a slide keeps up with an anchor that moves meanwhile;
    // FollowAnchor acts only in the Out state.
    const QRect a = anchor_->frameGeometry();
    const int width = moved_->frameGeometry().width();
    const int rightEdge = a.x() + a.width() + xOffset_;
    const bool right = direction_ == Direction::Right;
    int x = 0;
    if (state_ == SlidingOut) {
        moved_->setVisible(true);
        if (right) {
            // With the right edge at 500 and a width of 200, x runs from 300 to 500. At 420 ms the
            // distance is 210 and x would be 510, so Finish puts it at exactly 500.
            x = rightEdge - width + distance;
            if (x > rightEdge)
                return Finish(rightEdge, Out);
        } else {
            x = a.x() + xOffset_ - distance;
            if (x < a.x() - width)
                return Finish(a.x() - width, Out);
        }
    } else if (right) {
        // The same path backwards, from the right edge until the window is fully behind the
        // anchor, where Finish hides it.
        x = rightEdge - distance;
        if (x < rightEdge - width)
            return Finish(rightEdge - width, In);
    } else {
        x = a.x() - width + distance;
        if (x > a.x() + xOffset_)
            return Finish(a.x() + xOffset_, In);
    }
    moved_->move(x, a.y() + topAlign_);
    moved_->repaint();
}

void TZpFormSlider::Finish(int x, State end) {
    state_ = end;
    timer_.stop();
    moved_->move(x, anchor_->frameGeometry().y() + topAlign_);
    if (end == In)
        moved_->hide();
    else
        moved_->repaint();
}

void TZpFormSlider::FollowAnchor() {
    if (state_ != Out || !moved_ || !anchor_)
        return;
    const QRect a = anchor_->frameGeometry();
    const int x = direction_ == Direction::Right ? a.x() + a.width() + xOffset_
                                                 : a.x() - moved_->frameGeometry().width();
    moved_->setVisible(true);
    moved_->move(x, a.y() + topAlign_);
}

bool TZpFormSlider::eventFilter(QObject *watched, QEvent *event) {
    if (watched == anchor_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        FollowAnchor();
    // The event is only observed; the base class returns false, so the anchor still handles it.
    return QObject::eventFilter(watched, event);
}
