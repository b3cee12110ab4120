#include "main_thread_tasks.h"

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>

namespace {
std::mutex queueMutex;
std::condition_variable queueChanged;
std::deque<std::packaged_task<void()>> queue;
} // namespace

void MainThreadTasks::RunAndWait(std::function<void()> task) {
    std::packaged_task<void()> packaged(std::move(task));
    std::future<void> done = packaged.get_future();
    {
        std::lock_guard lock(queueMutex);
        queue.push_back(std::move(packaged));
    }
    queueChanged.notify_one();
    done.wait();
}

void MainThreadTasks::ServeForever() {
    for (;;) {
        std::packaged_task<void()> task;
        {
            std::unique_lock lock(queueMutex);
            queueChanged.wait(lock, [] { return !queue.empty(); });
            task = std::move(queue.front());
            queue.pop_front();
        }
        task();
    }
}
