#include "core/mail/mail_link_job.h"

#include "core/files/uploads.h"
#include "core/mail/mail_link_rules.h"
#include "core/session/storage_session.h"
#include "core/util/log.h"
#include "core/util/tables.h"

namespace {

const QString kMessageFileName = QStringLiteral(".mail_message");

} // namespace

MailLinkJob::MailLinkJob(StorageSession &session, FileUploads &uploads)
    : session_(session), uploads_(uploads) {}

MailLinkOutcome MailLinkJob::SendLinks(const QString &recipients, const QString &message,
                                       const QStringList &fileNames) {
    const SessionActivity::BusyScope busy(session_.Announce());
    MailLinkOutcome outcome;
    if (!AcceptRecipients(recipients)) {
        Log(QStringLiteral("MAILALINK not sent: the recipients are not accepted"));
        outcome.skipped = fileNames;
        outcome.skipReasonKey = QStringLiteral("linkskipped.recipients");
        return outcome;
    }
    // The session's log hides the password only up to a pair separator, and the server
    // would read such a password wrongly anyway.
    if (UnfitForCommandField(session_.UserName()) || UnfitForCommandField(session_.Password())) {
        Log(QStringLiteral("MAILALINK not sent: the account's credentials cannot stand in the command"));
        outcome.skipped = fileNames;
        outcome.skipReasonKey = QStringLiteral("linkskipped.credentials");
        return outcome;
    }
    // The message may hold anything: it travels in the file, never in a command.
    uploads_.UploadText(message, kMessageFileName);

    const QString url = GetText(QStringLiteral("mailafile.url"));
    for (const QString &name : fileNames) {
        const QString folder = session_.GetCurrentFolder();
        if (UnfitForCommandField(name) || UnfitForCommandField(folder) || UnfitForCommandField(url) ||
            name.isEmpty()) {
            Log(QStringLiteral("MAILALINK not sent for a name that cannot stand in the command"));
            outcome.skipped << name;
            outcome.skipReasonKey = QStringLiteral("linkskipped.name");
            continue;
        }
        // The session logs the line with the password masked, and the reply
        // ("ftp.LastResponse = ...").
        const SiteReply reply = session_.SendRawCommand(
            MailALinkLine(url, session_.UserName(), session_.Password(), folder, name, recipients));
        outcome.sent << MailLinkNotice{RecipientLines(recipients), name, reply.text, reply.code};
    }
    return outcome;
}
