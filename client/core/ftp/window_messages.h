#pragma once

#include <QEventLoop>

// The one primitive that lets timers, sockets and window messages run while a call of the
// program is on the stack: the FTP component's wait and its pause run their loop through it,
// and the few places outside a request that must let a paint or a queued step through before
// they go on call it directly. A search for the name finds every such place.

// Runs what is pending now, once, and returns.
void LetWindowMessagesRun();
// Runs `loop` until it quits (its owner quits it); what it returns is QEventLoop::exec's result,
// negative when the program is quitting.
int LetWindowMessagesRun(QEventLoop &loop, QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);
