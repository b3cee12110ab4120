/*
 * Compares the user's choice with the folder state copied at construction, sends the matching SITE
 * command, and for the password commands picks a message by reply code. The copy is not updated
 * after a send, so repeating a call sends its command again. The changed flag starts false and is
 * never reset, so it sums up all calls on one object.
 */
#include "core/sharing/folder_sharing_changes.h"

#include "core/session/storage_session.h"
#include "core/sharing/sharing_password.h"
#include "core/util/message_box.h"

void FolderSharingChanges::SendWriteAccess(bool allowWrite) {
    // An unshared folder gets a command for either choice; a shared one gets it when its
    // protection differs. Shared and protected with allowWrite true sends UNPROTECT, with false
    // nothing.
    if (allowWrite && (state_.isProtected || !state_.shared)) {
        session_.SendSiteCommand(QStringLiteral("UNPROTECT"), state_.name);
        changed_ = true;
    } else if (!allowWrite && (!state_.isProtected || !state_.shared)) {
        session_.SendSiteCommand(QStringLiteral("PROTECT"), state_.name);
        changed_ = true;
    }
}

bool FolderSharingChanges::SendPassword(const QString &password) {
    // Sharing a folder without a password would silently share nothing: refused like a short one.
    const bool newShareWithoutPassword = !state_.shared && password.isEmpty();
    // An empty password for an unshared folder equals the empty current one, yet must go on to the
    // rule, which refuses length 0.
    if (password == state_.currentPassword && !newShareWithoutPassword)
        return true;
    if (!AcceptSharingPassword(password))
        return false;
    session_.UpdatePermissions();
    // The allowed characters exclude the blank, so the first blank ends the password even when the
    // path contains blanks.
    const int code = session_
                         .SendSiteCommand(QStringLiteral("SETFOLDERPASS"),
                                          password + QLatin1Char(' ') + session_.RemotePathOf(state_.name))
                         .code;
    if (code == 201) {
        ShowMessageByKey(QStringLiteral("dlg.sharedpassalreadyinuse"), MessageKind::Error,
                         MessageButtons::Ok);
        return false;
    }
    if (code == 200)
        ShowMessageByKey(state_.shared ? QStringLiteral("dlg.sharedpasschanged")
                                       : QStringLiteral("dlg.sharing.shareFolder.succeeded"),
                         MessageKind::Information, MessageButtons::Ok);
    else
        ShowMessageByKey(state_.shared ? QStringLiteral("dlg.changesharedpassfailed")
                                       : QStringLiteral("dlg.sharing.shareFolder.failed"),
                         MessageKind::Error, MessageButtons::Ok);
    if (!state_.shared)
        changed_ = true;
    return true;
}

void FolderSharingChanges::SendStopSharing() {
    const int code =
        session_.SendSiteCommand(QStringLiteral("REMFOLDERPASS"), session_.RemotePathOf(state_.name)).code;
    if (code == 200) {
        ShowMessageByKey(QStringLiteral("dlg.removePassword.ok"), MessageKind::Information,
                         MessageButtons::Ok);
        changed_ = true;
    } else if (code == 202) {
        ShowMessageByKey(QStringLiteral("dlg.removePassword.notAuthorized"), MessageKind::Error,
                         MessageButtons::Ok);
    } else {
        // No answer at all is a failure too, and says so.
        ShowMessageByKey(QStringLiteral("dlg.removePassword.failed"), MessageKind::Error, MessageButtons::Ok);
    }
}
