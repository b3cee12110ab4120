#pragma once

#include <QObject>
#include <QTimer>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

// One piece of work handed to the main thread by another thread; the poster may wait for it.
class IdleStep {
public:
    enum class State { Pending, Done, Cancelled };

    // Waits at most `milliseconds` and returns the state then. A waiter loops on this and
    // tests its own stop condition in between, so no wait outlives a shutdown.
    State WaitFor(int milliseconds);
    State Current() const;

private:
    friend class IdleWorkQueue;
    explicit IdleStep(std::function<void()> work) : work_(std::move(work)) {}
    void Finish(State state);

    std::function<void()> work_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    State state_ = State::Pending;
};

// Work that runs on the queue's thread once the session is idle (no request in flight), in
// the order it was posted. A step is never refused because a request runs: it waits for its
// turn. Closing the queue releases every waiter, so a thread waiting for a step can always be
// joined.
class IdleWorkQueue : public QObject {
    Q_OBJECT
public:
    using IdleTest = std::function<bool()>;
    static constexpr int kRetryMs = 50;

    explicit IdleWorkQueue(IdleTest idle, QObject *parent = nullptr);
    ~IdleWorkQueue() override;

    // Any thread.
    std::shared_ptr<IdleStep> Post(std::function<void()> work);
    // Drops what is pending (its waiters see Cancelled) and cancels every later post.
    void Close();
    std::size_t PendingCount() const;

private:
    void RunPending();

    IdleTest idle_;
    QTimer retry_;
    bool running_ = false;
    mutable std::mutex mutex_;
    std::deque<std::shared_ptr<IdleStep>> pending_;
    bool closed_ = false;
};
