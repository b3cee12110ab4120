/*
 * Lets other threads hand work to the queue's thread and wait for it. Post stores a step and
 * queues a RunPending call, which takes steps one by one while the idle test holds and otherwise
 * tries again on a timer. A step ends as Done or Cancelled through Finish, which wakes its
 * waiters. The queue's mutex guards the pending list and the closed flag; each step has its own
 * mutex for its state.
 */
#include "core/session/idle_work_queue.h"

TIdleStep::State TIdleStep::WaitFor(int milliseconds) {
    std::unique_lock lock(mutex_);
    // The predicate covers a step that finished before the wait began, and wake-ups without cause.
    changed_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                      [this] { return state_ != State::Pending; });
    return state_;
}

TIdleStep::State TIdleStep::Current() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void TIdleStep::Finish(State state) {
    {
        std::lock_guard lock(mutex_);
        state_ = state;
        work_ = nullptr; // what the work captured goes with it
    }
    changed_.notify_all();
}

TIdleWorkQueue::TIdleWorkQueue(IdleTest idle, QObject *parent) : QObject(parent), idle_(std::move(idle)) {
    retry_.setSingleShot(true);
    retry_.setInterval(kRetryMs);
    connect(&retry_, &QTimer::timeout, this, &TIdleWorkQueue::RunPending);
}

TIdleWorkQueue::~TIdleWorkQueue() {
    Close();
}

std::shared_ptr<TIdleStep> TIdleWorkQueue::Post(std::function<void()> work) {
    // make_shared cannot reach the private constructor; this class can, as a friend.
    std::shared_ptr<TIdleStep> step(new TIdleStep(std::move(work)));
    bool queued;
    {
        std::lock_guard lock(mutex_);
        // Tested under the lock that guards the push, so a step is either seen by Close or
        // cancelled here, and no waiter is left hanging.
        queued = !closed_;
        if (queued)
            pending_.push_back(step);
    }
    if (queued)
        QMetaObject::invokeMethod(this, &TIdleWorkQueue::RunPending, Qt::QueuedConnection);
    else
        step->Finish(TIdleStep::State::Cancelled);
    return step;
}

void TIdleWorkQueue::Close() {
    std::deque<std::shared_ptr<TIdleStep>> dropped;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        dropped.swap(pending_);
    }
    // Finished outside the queue's lock, because Finish destroys what the work captured and that
    // may run other code.
    for (const auto &step : dropped)
        step->Finish(TIdleStep::State::Cancelled);
}

std::size_t TIdleWorkQueue::PendingCount() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}

void TIdleWorkQueue::RunPending() {
    // A step that waits for a request processes events; the steps behind it wait for it.
    if (running_)
        return;
    running_ = true;
    for (;;) {
        // Asked before each step, since the one before may have left a request running.
        if (!idle_()) {
            retry_.start();
            break;
        }
        std::shared_ptr<TIdleStep> step;
        {
            std::lock_guard lock(mutex_);
            if (pending_.empty())
                break;
            step = pending_.front();
            pending_.pop_front();
        }
        // Runs without the lock, so the work may call Post itself. Already off the list, the step
        // still ends as Done if Close comes meanwhile.
        step->work_();
        step->Finish(TIdleStep::State::Done);
    }
    running_ = false;
}
