#include "core/session/idle_work_queue.h"

#include <utility>

IdleStep::State IdleStep::Wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return state_ != State::Pending; });
    return state_;
}

IdleStep::State IdleStep::Current() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void IdleStep::Drop() {
    Finish(State::Cancelled);
}

std::function<void()> IdleStep::Take() {
    std::lock_guard lock(mutex_);
    return state_ == State::Pending ? std::exchange(work_, nullptr) : nullptr;
}

void IdleStep::Finish(State state) {
    std::function<void()> gone; // what the work captured goes with it, outside the lock
    {
        std::lock_guard lock(mutex_);
        if (state_ != State::Pending)
            return;
        state_ = state;
        gone = std::exchange(work_, nullptr);
    }
    changed_.notify_all();
}

IdleWorkQueue::IdleWorkQueue(IdleTest idle, QObject *parent) : QObject(parent), idle_(std::move(idle)) {}

IdleWorkQueue::~IdleWorkQueue() {
    Close();
}

std::shared_ptr<IdleStep> IdleWorkQueue::Post(std::function<void()> work) {
    std::shared_ptr<IdleStep> step(new IdleStep(std::move(work)));
    bool queued;
    {
        std::lock_guard lock(mutex_);
        queued = !closed_;
        if (queued)
            pending_.push_back(step);
    }
    if (queued)
        QMetaObject::invokeMethod(this, &IdleWorkQueue::RunPending, Qt::QueuedConnection);
    else
        step->Finish(IdleStep::State::Cancelled);
    return step;
}

void IdleWorkQueue::Close() {
    std::deque<std::shared_ptr<IdleStep>> dropped;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        dropped.swap(pending_);
    }
    for (const auto &step : dropped)
        step->Finish(IdleStep::State::Cancelled);
}

std::size_t IdleWorkQueue::PendingCount() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}

void IdleWorkQueue::RunPending() {
    // A step that waits for a request processes events; the steps behind it wait for it.
    if (running_)
        return;
    running_ = true;
    // Not idle: the session's next becameIdle comes back here.
    while (idle_()) {
        std::shared_ptr<IdleStep> step;
        {
            std::lock_guard lock(mutex_);
            if (pending_.empty())
                break;
            step = pending_.front();
            pending_.pop_front();
        }
        if (const std::function<void()> work = step->Take())
            work();
        step->Finish(IdleStep::State::Done);
    }
    running_ = false;
}
