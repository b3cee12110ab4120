#pragma once

#include <functional>

// Runs `work` (the byte loop of a file transfer) on a thread of lower priority and waits
// for it: the session's own thread keeps its priority for the commands after the transfer,
// and the file's bytes yield the cores to the other sessions' commands and listings. Runs
// it on the calling thread when the system gives no thread.
void RunAtBulkPriority(const std::function<void()> &work);
