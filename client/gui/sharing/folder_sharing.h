#pragma once

#include "core/listing/file_found_data.h"

#include <QString>
#include <functional>

class QWidget;
class TStorageSession;
class TfrmSharing;

// The file list's sharing command. The context menu asks CanShare for the item's enabled
// state, IsOffered for its visibility and MenuCaptionKey for its text (a text-table key),
// and calls miSharingClick with the entry it was opened on:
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
class FolderSharing {
public:
    // Shows the dialog and gives its result; by default modally, tests drive it themselves.
    using DialogRunner = std::function<int(TfrmSharing &)>;

    FolderSharing(TStorageSession &session, QWidget *dialogParent);

    // The account's shared folder: the marker name, in the home folder only.
    bool IsSharedFolderEntry(const TFileFoundData &entry) const;
    // Folders other than the parent entry and company folders.
    bool CanShare(const TFileFoundData &entry) const;
    // People signed in with a folder's password do not share it further.
    bool IsOffered() const;
    QString MenuCaptionKey(const TFileFoundData &entry) const;

    void miSharingClick(const TFileFoundData &entry);

    void SetDialogRunner(DialogRunner runner) { runDialog_ = std::move(runner); }

private:
    void ShareFolder(const TFileFoundData &entry);

    TStorageSession &session_;
    QWidget *dialogParent_;
    DialogRunner runDialog_;
};
