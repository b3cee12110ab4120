#pragma once

#include <chrono>
#include <mutex>
#include <string>

// Connections refused past a limit, for the log: the first one at once, then at most one line
// a second, which counts those refused since the line before, so that a flood can not fill the
// journal. (The count of a flood's last second shows with the next refusal.)
class RefusalLog {
public:
    explicit RefusalLog(std::string reason) : reason_(std::move(reason)) {}
    void Note(const std::string &clientAddress);

private:
    std::mutex mutex_;
    const std::string reason_;
    std::chrono::steady_clock::time_point lastLine_{};
    bool said_ = false;
    long unsaid_ = 0;
};
