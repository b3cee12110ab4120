/*
 * Collects the failures of one operation and turns them into a single message. Add logs each
 * failure but keeps name and reason only for the first, and Report picks the text by direction and
 * count.
 */
#include "core/files/transfer_failures.h"

#include "core/util/log.h"
#include "core/util/prompts.h"
#include "core/util/tables.h"
#include "core/util/text_format.h"

void TransferFailures::Clear() {
    count_ = 0;
    firstName_.clear();
    firstReason_.clear();
}

void TransferFailures::Add(const QString &name, const QString &reason) {
    Log(QStringLiteral("Transfer of \"%1\" failed: %2").arg(name, reason));
    // The test sees the count before it is raised, so later failures only add to the number.
    if (count_++ == 0) {
        firstName_ = name;
        firstReason_ = reason.trimmed();
    }
}

void TransferFailures::Report() const {
    if (count_ == 0)
        return;
    const QString base = direction_ == Direction::Download ? QStringLiteral("transferfailed.download")
                                                           : QStringLiteral("transferfailed.upload");
    MessageRequest request;
    request.kind = MessageKind::Error;
    request.buttons = MessageButtons::Ok;
    if (count_ == 1) {
        // One failed upload gives the key "transferfailed.upload.one".
        request.key = base + QStringLiteral(".one");
        request.text = FormatText(GetMessageText(request.key), {firstName_, firstReason_});
    } else {
        request.key = base + QStringLiteral(".many");
        request.text = FormatText(GetMessageText(request.key), {count_, firstName_, firstReason_});
    }
    CurrentPrompts().ShowMessage(request);
}
