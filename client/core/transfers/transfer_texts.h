#pragma once

#include "core/transfers/transfer_record.h"

#include <QString>

// What the transfer list writes in its columns for one transfer, with the text table's words.
// Columns that do not apply (the speed of a queued transfer, the time left of an ended one) are
// empty.

// The size, or the "unknown" text while the queue has not learnt it.
QString TransferSizeText(const TransferRecord &record);
// "42 %" of a known size; the bytes so far when the size is unknown.
QString TransferProgressText(const TransferRecord &record);
// Recent bytes per second while bytes move.
QString TransferSpeedText(const TransferRecord &record);
// Seconds until the rest arrives at the recent speed (rounded up); -1 when not known.
qint64 TransferSecondsLeft(const TransferRecord &record);
// Those seconds as "45 s", "3 min 05 s" or "2 h 07 min".
QString TransferTimeLeftText(const TransferRecord &record);
// The state as a word, with the reason of a failure or of a resume under way.
QString TransferStateText(const TransferRecord &record);
// Thousandths of the whole, for a progress bar; -1 when the size is unknown.
int TransferPerMille(const TransferRecord &record);
// The status line while transfers run and the window's session is idle: "Downloading 2 files:
// 35 %", "Uploading 1 file", "Transferring 3 files: 80 %" (downloads and uploads together);
// the share is left out while no running transfer's size is known. Empty when none runs.
QString RunningTransfersText(int downloads, int uploads, qint64 done, qint64 size);
