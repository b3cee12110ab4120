#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM and SIGHUP (the desktop session ends, or someone asks the program to stop) turned
// into a signal on the main thread. The handler only writes one byte to a pipe, which is all
// a signal handler may safely do; the close request then runs in the event loop.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

signals:
    void terminationRequested(int signalNumber);

private:
    void OnReadable();
    QSocketNotifier *notifier_ = nullptr;
};
