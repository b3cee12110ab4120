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

// Follows the session's transfer reports: the count of the running transfer (the session's
// activity, which the bar draws), how much went through, and the status line once a second
// (and when a file is complete). Its timer runs while the session's activity is a transfer.
class TransferProgress : public QObject {
    Q_OBJECT
public:
    static constexpr int kStatusIntervalMs = 1000;

    explicit TransferProgress(StorageSession &session, QObject *parent = nullptr);

    // Counters back to 0, the activity ended: the operation ended.
    void Reset();

    // One report of the FTP component: bytes of the current file so far.
    void OnTransferProgress(qint64 count, qint64 total);

    int DrawnThirds() const { return drawnThirds_; }
    qint64 TransferSum() const { return transferSum_; }
    qint64 ElapsedMs() const { return started_.isValid() ? started_.elapsed() : 0; }
    bool Running() const { return timer_.isActive(); }

signals:
    void statusText(const QString &text);

private:
    void StartProgress();
    void StopProgress();

    StorageSession &session_;
    QTimer timer_;
    QElapsedTimer started_;
    bool showDue_ = false;
    int drawnThirds_ = 0;
    qint64 lastCount_ = 0;
    qint64 transferSum_ = 0;
};
