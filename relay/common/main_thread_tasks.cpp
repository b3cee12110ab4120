#include "relay/common/main_thread_tasks.h"

#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>

namespace {
std::mutex queueMutex;
std::condition_variable queueChanged;
std::deque<MainThreadTasks::Task> queue;
MainThreadTasks::Task loop;
std::function<void(MainThreadTasks::Task)> post;
} // namespace

void MainThreadTasks::RunAndWait(Task task) {
    auto packaged = std::make_shared<std::packaged_task<void()>>(std::move(task));
    std::future<void> done = packaged->get_future();
    Task run = [packaged] { (*packaged)(); };
    {
        std::lock_guard lock(queueMutex);
        if (post) {
            post(std::move(run));
        } else {
            queue.push_back(std::move(run));
            queueChanged.notify_one();
        }
    }
    done.wait();
}

void MainThreadTasks::HandOver(Task eventLoop, std::function<void(Task)> poster) {
    std::lock_guard lock(queueMutex);
    loop = std::move(eventLoop);
    post = std::move(poster);
    for (Task &waiting : queue)
        post(std::move(waiting));
    queue.clear();
}

void MainThreadTasks::ServeForever() {
    for (;;) {
        Task task;
        {
            std::unique_lock lock(queueMutex);
            queueChanged.wait(lock, [] { return !queue.empty(); });
            task = std::move(queue.front());
            queue.pop_front();
        }
        task();
        if (loop)
            loop();
    }
}
