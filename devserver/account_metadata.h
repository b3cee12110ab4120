#pragma once

#include <filesystem>
#include <map>
#include <string>

// What the server keeps about an account beside its storage: folder passwords (given
// back to their owner, so stored as they are), protection, stream-only and company
// marks, the password of the account's shared folder and the new-mail flag.
struct FolderMarks {
    std::string password; // non-empty: shared with this password
    bool isProtected = false;
    bool streamOnly = false;
    bool company = false;
    std::string group; // company folder group

    bool empty() const {
        return password.empty() && !isProtected && !streamOnly && !company && group.empty();
    }
};

struct AccountMetadata {
    // Keyed by the folder's path relative to the home folder ("Holiday", "Work/Team").
    std::map<std::string, FolderMarks> folders;
    std::string sharePassword; // of the shared folder "_XyAQ23__9ui"
    bool newMail = false;

    static AccountMetadata Parse(const std::string &text);
    std::string Serialize() const;

    // Keeps the marks with their folders when a folder tree moves or goes away.
    void MoveTree(const std::string &from, const std::string &to);
    void RemoveTree(const std::string &path);
    // A copy of a folder tree: the copies of stream-only folders are stream-only too.
    void CopyStreamOnlyMarks(const std::string &from, const std::string &to);
    void Prune(); // drops entries without any mark
};

std::filesystem::path MetadataPath(const std::filesystem::path &root, const std::string &account);
AccountMetadata LoadMetadata(const std::filesystem::path &file);
// Written atomically, readable by the server's user only (0600).
bool SaveMetadata(const std::filesystem::path &file, const AccountMetadata &metadata);
