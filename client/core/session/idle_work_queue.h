#pragma once

#include <QObject>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

// One piece of work handed to the main thread by another thread; the poster may wait for it.
class IdleStep {
public:
    enum class State { Pending, Done, Cancelled };

    // Waits until the step ran or was cancelled: closing the queue or Drop ends the wait, so
    // a waiter that is told to stop drops its step and no wait outlives a shutdown.
    State Wait();
    State Current() const;
    // Any thread: a step still pending is cancelled, its waiter released, and it never runs.
    void Drop();

private:
    friend class IdleWorkQueue;
    explicit IdleStep(std::function<void()> work) : work_(std::move(work)) {}
    // Takes the work to run; none once the step was dropped.
    std::function<void()> Take();
    // Sets the final state unless the step was dropped meanwhile.
    void Finish(State state);

    std::function<void()> work_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    State state_ = State::Pending;
};

// Work that runs on the queue's thread once the session is idle (no request in flight), in
// the order it was posted. A step is never refused because a request runs: it waits for its
// turn, which comes when the session says it became idle. Closing the queue releases every
// waiter, so a thread waiting for a step can always be joined.
class IdleWorkQueue : public QObject {
    Q_OBJECT
public:
    using IdleTest = std::function<bool()>;

    explicit IdleWorkQueue(IdleTest idle, QObject *parent = nullptr);
    ~IdleWorkQueue() override;

    // Any thread.
    std::shared_ptr<IdleStep> Post(std::function<void()> work);
    // Drops what is pending (its waiters see Cancelled) and cancels every later post.
    void Close();
    std::size_t PendingCount() const;

    // The queue's thread: runs the pending steps while the idle test holds. The session calls
    // it whenever it became idle; a post calls it too.
    void RunPending();

private:
    IdleTest idle_;
    bool running_ = false;
    mutable std::mutex mutex_;
    std::deque<std::shared_ptr<IdleStep>> pending_;
    bool closed_ = false;
};
