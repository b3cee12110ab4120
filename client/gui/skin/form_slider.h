#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

// The time source of slide animations, replaceable so tests can step it.
class SliderClock {
public:
    virtual ~SliderClock() = default;
    virtual qint64 NowMs() const = 0;
};

// Slides a companion window out from behind an anchor window and back, and keeps it beside
// the anchor while it is out.
class TZpFormSlider : public QObject {
    Q_OBJECT
public:
    enum State { In = 0, Out = 1, SlidingOut = 2, SlidingIn = 3 };
    enum class Direction { Left, Right };

    static constexpr int kTickMs = 20;

    // `moved` is the companion window; `clock` (not owned) defaults to a monotonic clock.
    explicit TZpFormSlider(QWidget *moved, const SliderClock *clock = nullptr);

    int TopAlign() const { return topAlign_; }
    void SetTopAlign(int offset) { topAlign_ = offset; }
    int SlideSpeed() const { return slideSpeed_; } // pixels per second
    void SetSlideSpeed(int pixelsPerSecond) { slideSpeed_ = pixelsPerSecond; }
    Direction SlideDirection() const { return direction_; }
    void SetSlideDirection(Direction direction) { direction_ = direction; }
    int XOffset() const { return xOffset_; }
    void SetXOffset(int offset) { xOffset_ = offset; }
    State CurrentState() const { return state_; }
    bool IsTicking() const { return timer_.isActive(); }

    // Follows this window's moves and resizes from now on (replaces an earlier anchor).
    void SetAnchorForm(QWidget *anchor);

    void SlideOut();    // only when in
    void SlideIn();     // only when out
    void ToggleSlide(); // nothing while sliding

public slots:
    // One animation step; the 20 ms timer calls it.
    void Tick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Start(State sliding);
    void Finish(int x, State end);
    void FollowAnchor();

    QPointer<QWidget> moved_;
    QPointer<QWidget> anchor_;
    const SliderClock *clock_;
    QTimer timer_;
    State state_ = In;
    Direction direction_ = Direction::Right;
    int topAlign_ = 0;
    int slideSpeed_ = 500;
    int xOffset_ = 0;
    qint64 startMs_ = 0;
};
