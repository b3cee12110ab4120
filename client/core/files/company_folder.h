#pragma once

class StorageSession;

// A company folder: a folder in the current folder that the server shares with a group of
// users. Asks for the folder's name and the group, has the server make it, and lists the
// current folder again.
void CreateCompanyFolder(StorageSession &session);
