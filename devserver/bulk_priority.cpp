#include "bulk_priority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <system_error>
#include <thread>

namespace {

// The cores whole when nothing else wants them, a small share while something does. A
// thread can lower its own priority but not raise it again: hence a thread per transfer.
constexpr int kBulkNice = 10;

} // namespace

void RunAtBulkPriority(const std::function<void()> &work) {
    try {
        std::thread([&work] {
            setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kBulkNice);
            work();
        }).join();
    } catch (const std::system_error &) {
        work();
    }
}
