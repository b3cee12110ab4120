#pragma once

#include "core/sharing/folder_sharing_rules.h"

#include <QString>
#include <functional>

class QWidget;
class TfrmSharing;

// The file list's sharing command over the rules of core/sharing. The context menu asks
// CanShare for the item's enabled state, IsOffered for its visibility and MenuCaptionKey
// for its text (a text-table key), and calls miSharingClick with the entry it was opened on:
//
//     FolderSharing sharing(session, mainWindow);
//     miSharing->setVisible(sharing.IsOffered());
//     miSharing->setEnabled(sharing.CanShare(entry));
//     miSharing->setText(GetText(sharing.MenuCaptionKey(entry)));
//     connect(miSharing, &QAction::triggered, [&] { sharing.miSharingClick(entry); });
//
// On the account's shared folder in the home folder it changes that folder's password; on
// any other folder it opens the sharing dialog and lists the current folder again when
// the dialog changed something.
class FolderSharing : public FolderSharingRules {
public:
    // Shows the dialog and gives its result; by default modally, tests drive it themselves.
    using DialogRunner = std::function<int(TfrmSharing &)>;

    FolderSharing(StorageSession &session, QWidget *dialogParent);

    void miSharingClick(const TFileFoundData &entry);

    void SetDialogRunner(DialogRunner runner) { runDialog_ = std::move(runner); }

private:
    void ShareFolder(const TFileFoundData &entry);

    QWidget *dialogParent_;
    DialogRunner runDialog_;
};
