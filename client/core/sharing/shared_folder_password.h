#pragma once

class StorageSession;

// Asks for a new password of the account's shared folder until the server takes it or the
// user gives an empty answer; a refused password is asked for again.
void ChangeSharedFolderPassword(StorageSession &session);
