#include "refusal_log.h"

#include "server_log.h"

using namespace std::chrono_literals;

void RefusalLog::Note(const std::string &clientAddress) {
    const std::lock_guard hold(mutex_);
    ++unsaid_;
    const auto now = std::chrono::steady_clock::now();
    if (said_ && now - lastLine_ < 1s)
        return;
    std::string line = "connection from " + clientAddress + " refused: " + reason_;
    if (unsaid_ > 1)
        line += " (" + std::to_string(unsaid_) + " refused since the last such line)";
    LogLine(line);
    said_ = true;
    lastLine_ = now;
    unsaid_ = 0;
}
