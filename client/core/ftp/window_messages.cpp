/*
 * Slots and timers may run re-entrantly before either of these calls returns.
 */
#include "core/ftp/window_messages.h"

#include <QCoreApplication>

void LetWindowMessagesRun() {
    QCoreApplication::processEvents();
}

int LetWindowMessagesRun(QEventLoop &loop, QEventLoop::ProcessEventsFlags flags) {
    return loop.exec(flags);
}
