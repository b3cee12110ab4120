#include "gui/sharing/folder_sharing.h"

#include "core/session/command_replies.h"
#include "core/session/storage_session.h"
#include "core/sharing/shared_folder_password.h"
#include "gui/sharing/sharing_dialog.h"

namespace {

const QString kReplyOk = QStringLiteral("200 ");

// The folder's password from the GETFOLDERPASS reply; empty for any other reply.
QString FolderPasswordFromReply(const SiteReply &reply) {
    return reply.code == 200 && reply.text.startsWith(kReplyOk) ? reply.text.mid(kReplyOk.size()) : QString();
}

} // namespace

FolderSharing::FolderSharing(TStorageSession &session, QWidget *dialogParent)
    : session_(session), dialogParent_(dialogParent),
      runDialog_([](TfrmSharing &dialog) { return dialog.exec(); }) {}

bool FolderSharing::IsSharedFolderEntry(const TFileFoundData &entry) const {
    return entry.Name() == TFolderListing::kSharedFolderName &&
           session_.CurrentFolder() == session_.HomeFolder();
}

bool FolderSharing::CanShare(const TFileFoundData &entry) const {
    if (IsSharedFolderEntry(entry))
        return true;
    return entry.IsFolder() && entry.Name() != TFolderListing::kParentName &&
           !session_.Listing().IsCompanyFolder(entry.Name());
}

bool FolderSharing::IsOffered() const {
    return !session_.BuddyAccount();
}

QString FolderSharing::MenuCaptionKey(const TFileFoundData &entry) const {
    if (IsSharedFolderEntry(entry))
        return QStringLiteral("files.popup.sharedfolderpassword");
    if (session_.Listing().SharedNames().contains(entry.Name()))
        return QStringLiteral("files.popup.folder.changeShare");
    return QStringLiteral("files.popup.folder.share");
}

void FolderSharing::miSharingClick(const TFileFoundData &entry) {
    if (IsSharedFolderEntry(entry))
        ChangeSharedFolderPassword(session_);
    else if (CanShare(entry))
        ShareFolder(entry);
}

void FolderSharing::ShareFolder(const TFileFoundData &entry) {
    FolderSharingState state;
    state.name = entry.Name();
    state.displayName = session_.Listing().DisplayName(entry.Name(), false);
    state.currentPassword =
        FolderPasswordFromReply(session_.SendSiteCommand(QStringLiteral("GETFOLDERPASS"), entry.Name()));
    state.shared = session_.Listing().SharedNames().contains(entry.Name());
    const SiteReply protectedNames = session_.SendSiteCommand(QStringLiteral("GETPROTECTED"));
    // The protected list comes in the same form as the shared names.
    state.isProtected = SharedNamesFromReply(protectedNames.code, protectedNames.text).contains(entry.Name());

    TfrmSharing dialog(session_, state, dialogParent_);
    if (runDialog_(dialog) == QDialog::Accepted)
        session_.RefreshListing();
}
