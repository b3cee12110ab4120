#pragma once

#include <QStringList>
#include <functional>

// Asked before a move or a paste changes entries on the server: true when a queued or running
// transfer works on one of these remote paths (on it, inside it or on a folder above it),
// after the user was told which; the operation then changes nothing, so nothing a transfer
// reads or writes moves away under it. The engine hands in the transfer queue's answer.
using TransferredEntryGuard = std::function<bool(const QStringList &remotePaths)>;
