#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

// The relay's file transfers give way to the commands of its other sessions. From a
// client's command until the server's reply is passed on (for LIST: until the listing is
// delivered and its replies pass), the data relays of the other sessions that copy a file
// wait before their next piece, at most a bound at a time, so that a file moves on also
// under commands without end. The cores go to the command: a folder the user opens during a
// download comes about as fast as on an idle relay. Nothing is lost: the bytes wait in the
// sockets, the senders wait for them to be taken.
class CommandPrecedence {
public:
    // `own` is the session's flag: a copy never waits for its own session's command.
    void CommandStarted(std::atomic<bool> &own);
    void CommandEnded(std::atomic<bool> &own);

    // Returns at once when no other session has a command on its way; otherwise when none
    // has any more, or after `limit`.
    void GiveWay(const std::atomic<bool> &own, std::chrono::milliseconds limit);

private:
    bool OthersWaiting(const std::atomic<bool> &own) const { return running_.load() - (own.load() ? 1 : 0) > 0; }

    std::atomic<int> running_{0};
    std::mutex mutex_;
    std::condition_variable ended_;
};
