#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class StorageSession;

// The progress of the running transfer in thirds of a percent, rounded to the nearest.
int ProgressThirds(qint64 count, qint64 total);
// The status line during a transfer: "<count><unit>of <total><unit>transferred (Esc ...)",
// with the unit texts of the text table.
QString TransferStatusText(qint64 count, qint64 total);

// Follows the session's transfer reports: what the bar shows, how much went through, and
// the status line once a second (and when a file is complete). It starts and stops with the
// session's progressStarted and progressStopped.
class TransferProgress : public QObject {
    Q_OBJECT
public:
    static constexpr int kStatusIntervalMs = 1000;

    explicit TransferProgress(StorageSession &session, QObject *parent = nullptr);

    void StartProgress();
    void StopProgress();
    // Counters back to 0, bar cleared: the operation ended.
    void Reset();

    // One report of the FTP component: bytes of the current file so far.
    void OnTransferProgress(qint64 count, qint64 total);

    int DrawnThirds() const { return drawnThirds_; }
    qint64 TransferSum() const { return transferSum_; }
    qint64 ElapsedMs() const { return started_.isValid() ? started_.elapsed() : 0; }
    bool Running() const { return timer_.isActive(); }

signals:
    void drawProgressBar(qint64 count, qint64 total);
    void clearProgressBar();
    void statusText(const QString &text);

private:
    StorageSession &session_;
    QTimer timer_;
    QElapsedTimer started_;
    bool showDue_ = false;
    int drawnThirds_ = 0;
    qint64 lastCount_ = 0;
    qint64 transferSum_ = 0;
};
