/*
 * Turns the session's byte counts into progress steps and a status text. Each count passes through
 * OnTransferProgress, which deals with shutdown and cancelling first, then adds to the running
 * sum, then thins the output. The bar is announced when it gains a step, the text after a timer
 * tick or at the end. The timer starts and stops with the session's transfer activity.
 */
#include "core/files/transfer_progress.h"

#include "core/listing/size_text.h"
#include "core/session/storage_session.h"
#include "core/util/tables.h"

#include <QCoreApplication>
#include <QLocale>
#include <cmath>

namespace {

constexpr qint64 kKibi = 1024;
constexpr qint64 kMebi = kKibi * 1024;
constexpr qint64 kGibi = kMebi * 1024;

QString TwoDecimals(qint64 count, qint64 unit) {
    QLocale locale;
    // Keeps 1023.5 from showing a thousands separator; the decimal sign still follows the locale.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(double(count) / double(unit), 'f', 2);
}

// The unit changes exactly at its limit: 1023 stays in bytes, 1536 gives 1.50 with "kbof", and
// 1048576 gives 1.00 with "mbof".
QString CountOfText(qint64 count) {
    if (count < kKibi)
        return QString::number(count) + GetText(QStringLiteral("bytesof"));
    if (count < kMebi)
        return TwoDecimals(count, kKibi) + GetText(QStringLiteral("kbof"));
    if (count >= kGibi)
        return TwoDecimals(count, kGibi) + GetText(QStringLiteral("gbof"));
    return TwoDecimals(count, kMebi) + GetText(QStringLiteral("mbof"));
}

} // namespace

int ProgressThirds(qint64 count, qint64 total) {
    if (total == 0)
        return 0;
    // Progress in thirds of a percent, 300 being complete: 50 of 200 gives 75.
    return int(std::lround(300.0 * double(count) / double(total)));
}

QString TransferStatusText(qint64 count, qint64 total) {
    return CountOfText(count) + QLatin1Char(' ') + FormatSize(total) + GetText(QStringLiteral("sentrecv")) +
           QLatin1Char(' ') + GetText(QStringLiteral("esctocancel"));
}

TransferProgress::TransferProgress(StorageSession &session, QObject *parent)
    : QObject(parent), session_(session) {
    timer_.setInterval(kStatusIntervalMs);
    // A tick only marks the text as due; the next count shows it, so a stalled transfer emits
    // nothing.
    connect(&timer_, &QTimer::timeout, this, [this] { showDue_ = true; });
    connect(&session_, &StorageSession::transferProgress, this, &TransferProgress::OnTransferProgress);
    // The next file of an operation starts counting from 0 again.
    connect(&session_, &StorageSession::requestFinished, this, [this] { lastCount_ = 0; });
    connect(&session_.Activity(), &SessionActivity::runningChanged, this,
            [this](const SessionActivity::Progress &running) {
                const bool transfer = running.kind == SessionActivity::Kind::Transfer;
                // The active timer doubles as the "transfer running" state, so repeated signals of
                // one transfer do not start it again.
                if (transfer && !timer_.isActive())
                    StartProgress();
                else if (!transfer && timer_.isActive())
                    StopProgress();
            });
}

void TransferProgress::StartProgress() {
    started_.start();
    timer_.start();
}

void TransferProgress::StopProgress() {
    timer_.stop();
}

void TransferProgress::Reset() {
    drawnThirds_ = 0;
    lastCount_ = 0;
    transferSum_ = 0;
    showDue_ = false;
    session_.Announce().EndActivity();
}

void TransferProgress::OnTransferProgress(qint64 count, qint64 total) {
    if (QCoreApplication::closingDown()) {
        session_.AbortRequest();
        return;
    }
    if (session_.Cancelled()) {
        drawnThirds_ = 0;
        session_.CancelRequest();
        return;
    }
    // A count that did not grow becomes the new base: nothing joins the sum, and the bar may be
    // drawn from the start.
    if (count <= lastCount_) {
        lastCount_ = count;
        drawnThirds_ = 0;
        return;
    }
    transferSum_ += count - lastCount_;
    lastCount_ = count;
    if (total != 0) {
        const int thirds = ProgressThirds(count, total);
        // With a total of 3000, counts 10 and 14 both give 1, so the second is not announced.
        if (thirds > drawnThirds_) {
            drawnThirds_ = thirds;
            if (session_.Busy())
                session_.Announce().SetProgress(count, total);
        }
    }
    // The last count is shown without waiting for a tick, so the text does not stop short of the
    // total.
    if (showDue_ || count == total) {
        showDue_ = false;
        emit statusText(TransferStatusText(count, total));
    }
}
