#include "relay/sessions/thread.h"

#include <atomic>

namespace {
std::atomic<int> refusalsLeft{0};
} // namespace

void RefuseThreadStartsForTest(int count) {
    refusalsLeft = count;
}

bool ThreadStartRefusedForTest() {
    int left = refusalsLeft.load();
    while (left > 0 && !refusalsLeft.compare_exchange_weak(left, left - 1)) {
    }
    return left > 0;
}
