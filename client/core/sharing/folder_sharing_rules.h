#pragma once

#include "core/listing/file_found_data.h"

#include <QString>

class StorageSession;

// What the server says about a folder when its sharing dialog opens.
struct FolderSharingState {
    QString name;            // within the current folder
    QString displayName;     // as the file list shows it
    QString currentPassword; // empty when the server gave none
    bool shared = false;
    bool isProtected = false; // people with the password may not change the content
};

// Which entries of the current folder can be shared, and how the menu names the command.
// On the account's shared folder in the home folder the command changes that folder's
// password; on any other folder it opens the sharing dialog.
class FolderSharingRules {
public:
    explicit FolderSharingRules(StorageSession &session) : session_(session) {}

    // The account's shared folder: the marker name, in the home folder only.
    bool IsSharedFolderEntry(const TFileFoundData &entry) const;
    // Folders other than the parent entry and company folders.
    bool CanShare(const TFileFoundData &entry) const;
    // People signed in with a folder's password do not share it further.
    bool IsOffered() const;
    QString MenuCaptionKey(const TFileFoundData &entry) const;

    // Asks the server for the folder's password and protection.
    FolderSharingState ReadState(const TFileFoundData &entry) const;

protected:
    StorageSession &session_;
};
