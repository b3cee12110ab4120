#pragma once

#include "core/sharing/folder_sharing_rules.h"

class StorageSession;

// The changes the sharing dialog sends for one folder: who may change its content, its
// password, and the end of its sharing. Each tells the user how the server answered, and
// Changed says whether anything changed on the server (the folder is then listed again).
class FolderSharingChanges {
public:
    FolderSharingChanges(StorageSession &session, const FolderSharingState &state)
        : session_(session), state_(state) {}

    void SendWriteAccess(bool allowWrite);
    // False when the password must be corrected first (refused by the rule, or already in
    // use for another folder); nothing is sent for the password it already has.
    bool SendPassword(const QString &password);
    void SendStopSharing();
    bool Changed() const { return changed_; }

private:
    StorageSession &session_;
    const FolderSharingState state_;
    bool changed_ = false;
};
