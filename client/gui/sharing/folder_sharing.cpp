/*
 * Sends the sharing command to the password change or to the sharing dialog, and does nothing for
 * an entry that fits neither.
 */
#include "gui/sharing/folder_sharing.h"

#include "core/session/storage_session.h"
#include "core/sharing/shared_folder_password.h"
#include "gui/sharing/sharing_dialog.h"

FolderSharing::FolderSharing(StorageSession &session, QWidget *dialogParent)
    : FolderSharingRules(session), dialogParent_(dialogParent),
      runDialog_([](TfrmSharing &dialog) { return dialog.exec(); }) {}

void FolderSharing::miSharingClick(const TFileFoundData &entry) {
    // Asked first, so the account's shared folder never reaches the dialog, whatever CanShare()
    // says of it.
    if (IsSharedFolderEntry(entry))
        ChangeSharedFolderPassword(session_);
    else if (CanShare(entry))
        ShareFolder(entry);
}

void FolderSharing::ShareFolder(const TFileFoundData &entry) {
    TfrmSharing dialog(session_, ReadState(entry), dialogParent_);
    if (runDialog_(dialog) == QDialog::Accepted)
        session_.RefreshListing();
}
