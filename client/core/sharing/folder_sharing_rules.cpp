/*
 * Answers what the menu needs to know about an entry and gathers what the sharing dialog shows.
 * The menu questions are decided from the session's current folder, account and listing. ReadState
 * alone sends commands here, two of them one after the other, and puts their answers together with
 * the listing's names.
 */
#include "core/sharing/folder_sharing_rules.h"

#include "core/session/command_replies.h"
#include "core/session/storage_session.h"

namespace {

const QString kReplyOk = QStringLiteral("200 ");

// The folder's password from the GETFOLDERPASS reply; empty for any other reply.
QString FolderPasswordFromReply(const SiteReply &reply) {
    // The text still carries the code, so "200 abcde" gives "abcde". A bare "200 " gives an empty
    // string, the same as a refusal.
    return reply.code == 200 && reply.text.startsWith(kReplyOk) ? reply.text.mid(kReplyOk.size()) : QString();
}

} // namespace

bool FolderSharingRules::IsSharedFolderEntry(const TFileFoundData &entry) const {
    return entry.Name() == FolderListing::kSharedFolderName &&
           session_.CurrentFolder() == session_.HomeFolder();
}

bool FolderSharingRules::CanShare(const TFileFoundData &entry) const {
    // Asked first, so the tests for folders, the parent entry and company folders do not apply to
    // this entry.
    if (IsSharedFolderEntry(entry))
        return true;
    return entry.IsFolder() && entry.Name() != FolderListing::kParentName &&
           !session_.Listing().IsCompanyFolder(entry.Name());
}

bool FolderSharingRules::IsOffered() const {
    return !session_.BuddyAccount();
}

QString FolderSharingRules::MenuCaptionKey(const TFileFoundData &entry) const {
    // Comes before the shared names: this entry keeps its password caption even when its name is
    // listed there too.
    if (IsSharedFolderEntry(entry))
        return QStringLiteral("files.popup.sharedfolderpassword");
    if (session_.Listing().SharedNames().contains(entry.Name()))
        return QStringLiteral("files.popup.folder.changeShare");
    return QStringLiteral("files.popup.folder.share");
}

FolderSharingState FolderSharingRules::ReadState(const TFileFoundData &entry) const {
    FolderSharingState state;
    state.name = entry.Name();
    state.displayName = session_.Listing().DisplayName(entry.Name(), false);
    // The command takes the entry's own name; displayName is only for showing.
    state.currentPassword =
        FolderPasswordFromReply(session_.SendSiteCommand(QStringLiteral("GETFOLDERPASS"), entry.Name()));
    state.shared = session_.Listing().SharedNames().contains(entry.Name());
    const SiteReply protectedNames = session_.SendSiteCommand(QStringLiteral("GETPROTECTED"));
    // The protected list comes in the same form as the shared names.
    state.isProtected = SharedNamesFromReply(protectedNames.code, protectedNames.text).contains(entry.Name());
    return state;
}
