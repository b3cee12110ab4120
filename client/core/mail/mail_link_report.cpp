#include "core/mail/mail_link_report.h"

#include "core/mail/mail_link_job.h"
#include "core/util/message_box.h"
#include "core/util/prompts.h"
#include "core/util/tables.h"
#include "core/util/text_format.h"

namespace {

// The reply less its status code: the words the server gave.
QString ReasonOf(const MailLinkNotice &notice) {
    if (notice.code == 0 || notice.reply.isEmpty())
        return GetText(QStringLiteral("linknotsent.noreply"));
    return notice.reply.mid(notice.reply.indexOf(QLatin1Char(' ')) + 1).trimmed();
}

void ShowNotSent(const MailLinkNotice &notice) {
    MessageRequest request;
    request.key = QStringLiteral("linknotsent");
    request.kind = MessageKind::Error;
    request.buttons = MessageButtons::Ok;
    request.text =
        FormatText(GetMessageText(request.key), {notice.recipientLines, notice.fileName, ReasonOf(notice)});
    CurrentPrompts().ShowMessage(request);
}

} // namespace

void ReportMailLinks(const MailLinkOutcome &outcome) {
    for (const MailLinkNotice &notice : outcome.sent) {
        if (notice.Sent())
            ShowMessageByKey(QStringLiteral("linksent"), MessageKind::Information, MessageButtons::Ok,
                             notice.recipientLines, notice.fileName);
        else
            ShowNotSent(notice);
    }
    if (!outcome.skipped.isEmpty())
        ShowMessageByKey(QStringLiteral("linkskipped"), MessageKind::Error, MessageButtons::Ok,
                         outcome.skipped.join(QLatin1Char('\n')), GetText(outcome.skipReasonKey));
}
