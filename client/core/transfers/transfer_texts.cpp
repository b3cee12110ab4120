/*
 * Turns a TransferRecord into the words and numbers shown for it and keeps nothing between calls.
 * The thousandths feed the percentage text and the seconds left feed the time text; -1 from either
 * means unknown, and the text then falls back to the bytes so far or to nothing.
 * RunningTransfersText works on totals handed in by its caller instead of on a record.
 */
#include "core/transfers/transfer_texts.h"

#include "core/listing/size_text.h"
#include "core/util/tables.h"
#include "core/util/text_format.h"

namespace {

// A transfer in Resuming does not count as moving, so its speed and time left stay empty even if
// bytesPerSecond still holds a figure.
bool Moving(const TransferRecord &record) {
    return record.state == TransferRecord::State::Running;
}

QString Text(const char *key, const QVariantList &arguments = {}) {
    return FormatText(GetText(QString::fromLatin1(key)), arguments);
}

QString TwoDigits(qint64 number) {
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

} // namespace

QString TransferSizeText(const TransferRecord &record) {
    return record.size < 0 ? Text("transfers.size.unknown") : FormatSize(record.size);
}

int TransferPerMille(const TransferRecord &record) {
    if (record.state == TransferRecord::State::Finished)
        return 1000;
    if (record.size < 0)
        return -1;
    // Keeps the division below from meeting zero: an empty file stays at 0 until its state is
    // Finished, which gives 1000 above.
    if (record.size == 0)
        return 0;
    return int(qBound(qint64(0), record.done * 1000 / record.size, qint64(1000)));
}

QString TransferProgressText(const TransferRecord &record) {
    const int perMille = TransferPerMille(record);
    if (perMille < 0)
        return FormatSize(record.done);
    // The percentage is cut, not rounded: 419 thousandths give 41.
    return Text("transfers.percent", {perMille / 10});
}

QString TransferSpeedText(const TransferRecord &record) {
    if (!Moving(record) || record.bytesPerSecond <= 0)
        return QString();
    return Text("transfers.speed", {FormatSize(record.bytesPerSecond)});
}

qint64 TransferSecondsLeft(const TransferRecord &record) {
    if (!Moving(record) || record.bytesPerSecond <= 0 || record.size < 0)
        return -1;
    const qint64 rest = qMax<qint64>(0, record.size - record.done);
    // Adding the divisor less one rounds up: 1001 bytes left at 500 per second give 1500 / 500 = 3
    // seconds.
    return (rest + record.bytesPerSecond - 1) / record.bytesPerSecond;
}

QString TransferTimeLeftText(const TransferRecord &record) {
    const qint64 seconds = TransferSecondsLeft(record);
    if (seconds < 0)
        return QString();
    if (seconds < 60)
        return Text("transfers.left.seconds", {seconds});
    // The padding keeps 185 seconds from reading as "3 min 5": it gives 3 and "05".
    if (seconds < 3600)
        return Text("transfers.left.minutes", {seconds / 60, TwoDigits(seconds % 60)});
    // Odd seconds are dropped here: 7625 seconds give 2 hours and 127 % 60 = "07" minutes.
    return Text("transfers.left.hours", {seconds / 3600, TwoDigits(seconds / 60 % 60)});
}

QString TransferStateText(const TransferRecord &record) {
    using State = TransferRecord::State;
    const bool download = record.direction == TransferRecord::Direction::Download;
    switch (record.state) {
    case State::Queued:
        return Text("transfers.state.queued");
    case State::Running:
        return Text(download ? "transfers.state.downloading" : "transfers.state.uploading");
    case State::Resuming:
        return Text("transfers.state.resuming", {record.failure});
    case State::Finished:
        return Text(download ? "transfers.state.downloaded" : "transfers.state.uploaded");
    case State::Failed:
        return Text("transfers.state.failed", {record.failure});
    case State::Cancelled:
        return Text("transfers.state.cancelled");
    }
    return QString();
}

QString RunningTransfersText(int downloads, int uploads, qint64 done, qint64 size) {
    const int count = downloads + uploads;
    if (count <= 0)
        return QString();
    // The direction is named only when all transfers share it; a mix takes the neutral wording.
    const char *what = downloads == 0 ? "transfers.running.upload"
                       : uploads == 0 ? "transfers.running.download"
                                      : "transfers.running.transfer";
    const QString files =
        count == 1 ? Text("transfers.running.onefile") : Text("transfers.running.files", {count});
    const QString running = Text(what, {files});
    if (size <= 0)
        return running;
    // With 70 of 200 bytes done this gives 35; the bounds hold the share within 0 to 100.
    const qint64 percent = qBound(qint64(0), done * 100 / size, qint64(100));
    return Text("transfers.running.share", {running, Text("transfers.percent", {percent})});
}
