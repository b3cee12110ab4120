/*
 * Creates a shared folder with two raw commands sent in order: SITE CRCFF with the folder's name,
 * then SITE CRCFG with the group. Both answers are collected before anything is sent, so
 * cancelling either prompt leaves the server untouched.
 */
#include "core/files/company_folder.h"

#include "core/files/file_changes.h"
#include "core/session/storage_session.h"
#include "core/util/message_box.h"
#include "core/util/tables.h"

namespace {

// Cancelling and entering only blanks both give nullopt, so callers need one test. Any other
// answer comes back trimmed.
std::optional<QString> Ask(const char *captionKey, const char *promptKey) {
    const std::optional<QString> answer = CurrentPrompts().AskText(
        {GetText(QString::fromLatin1(captionKey)), GetText(QString::fromLatin1(promptKey)), {}});
    if (!answer || answer->trimmed().isEmpty())
        return std::nullopt;
    return answer->trimmed();
}

} // namespace

void CreateCompanyFolder(StorageSession &session) {
    if (session.QuotaCheck())
        return;
    const std::optional<QString> folder = Ask("askforfoldernametitle", "askforfoldername");
    if (!folder)
        return;
    if (!FileChanges::IsPlainEntryName(*folder)) {
        ShowMessageByKey(QStringLiteral("newfolder.badname"), MessageKind::Warning, MessageButtons::Ok);
        return;
    }
    const std::optional<QString> group = Ask("askforgrouptitle", "askforgroup");
    if (!group)
        return;
    // The group goes to the folder the server made last in this session: after a refused
    // folder it would land on an earlier one.
    const SiteReply made = session.SendRawCommand(QStringLiteral("SITE CRCFF ") + *folder);
    // A refused folder passes its own reply on, so the check below reports whichever step failed:
    // 250 / 100 is 2 and goes on, 550 / 100 is 5 and does not.
    const SiteReply grouped =
        made.code / 100 == 2 ? session.SendRawCommand(QStringLiteral("SITE CRCFG ") + *group) : made;
    // Refreshed on failure too, since the folder may exist although its group was refused.
    session.RefreshListing();
    if (grouped.code / 100 != 2)
        ShowMessageByKey(QStringLiteral("companyfolderfailed"), MessageKind::Error, MessageButtons::Ok,
                         *folder, grouped.Failure());
}
