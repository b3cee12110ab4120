/*
 * Turns an account's marks into INI text and back, and re-keys the folder map when folder trees
 * move, go away or are copied. LoadMetadata passes the file's text to Parse, and SaveMetadata
 * writes what Serialize returns. The tree methods change only the map in memory and take no lock,
 * so the caller has to guard the object and save it afterwards.
 */
#include "account_metadata.h"

#include "atomic_file.h"
#include "ini_file.h"
#include "server_log.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char *kAccountSection = "account";
constexpr const char *kFolderPrefix = "folder ";

// The '/' check keeps siblings apart: for the tree "Work", "Work/Team" belongs to it but
// "Workshop" does not.
bool InTree(const std::string &path, const std::string &tree) {
    return path == tree ||
           (path.size() > tree.size() && path.compare(0, tree.size(), tree) == 0 && path[tree.size()] == '/');
}

} // namespace

// Missing keys leave an empty password or a false flag, and unknown keys are ignored, so empty
// text gives empty metadata.
AccountMetadata AccountMetadata::Parse(const std::string &text) {
    const IniFile ini = IniFile::Parse(text);
    AccountMetadata metadata;
    metadata.sharePassword = IniFile::Unescape(ini.value(kAccountSection, "share_password").value_or(""));
    metadata.newMail = ini.value(kAccountSection, "new_mail").value_or("0") == "1";
    const std::string prefix = kFolderPrefix;
    for (const auto &[name, entries] : ini.sections()) {
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        FolderMarks marks;
        for (const auto &[key, value] : entries) {
            const std::string plain = IniFile::Unescape(value);
            if (key == "password")
                marks.password = plain;
            else if (key == "protected")
                marks.isProtected = plain == "1";
            else if (key == "stream_only")
                marks.streamOnly = plain == "1";
            else if (key == "company")
                marks.company = plain == "1";
            else if (key == "group")
                marks.group = plain;
        }
        // The prefix is cut off before unescaping, the reverse of how Serialize builds the section
        // name.
        metadata.folders[IniFile::Unescape(name.substr(prefix.size()))] = marks;
    }
    return metadata;
}

std::string AccountMetadata::Serialize() const {
    IniFile ini;
    ini.set(kAccountSection, "share_password", IniFile::Escape(sharePassword));
    ini.set(kAccountSection, "new_mail", newMail ? "1" : "0");
    for (const auto &[path, marks] : folders) {
        // Folders without marks get no section, so they are gone after the next load even if Prune
        // was not called.
        if (marks.empty())
            continue;
        const std::string section = kFolderPrefix + IniFile::Escape(path);
        ini.set(section, "password", IniFile::Escape(marks.password));
        ini.set(section, "protected", marks.isProtected ? "1" : "0");
        ini.set(section, "stream_only", marks.streamOnly ? "1" : "0");
        ini.set(section, "company", marks.company ? "1" : "0");
        ini.set(section, "group", IniFile::Escape(marks.group));
    }
    return ini.Serialize();
}

// Moving "Work" to "Jobs/Work" turns the key "Work/Team" into "Jobs/Work/Team". The new keys are
// collected apart, because one inserted during the loop could match `from` again, as when "Work"
// becomes "Work/Old". Marks already stored under a target path are replaced.
void AccountMetadata::MoveTree(const std::string &from, const std::string &to) {
    std::map<std::string, FolderMarks> moved;
    for (auto it = folders.begin(); it != folders.end();) {
        if (InTree(it->first, from)) {
            moved[to + it->first.substr(from.size())] = it->second;
            it = folders.erase(it);
        } else {
            ++it;
        }
    }
    for (auto &[path, marks] : moved)
        folders[path] = marks;
}

void AccountMetadata::RemoveTree(const std::string &path) {
    for (auto it = folders.begin(); it != folders.end();)
        it = InTree(it->first, path) ? folders.erase(it) : std::next(it);
}

void AccountMetadata::CopyStreamOnlyMarks(const std::string &from, const std::string &to) {
    // Paths are gathered first so that the loop does not meet the entries it causes to be added.
    std::vector<std::string> copies;
    for (const auto &[path, marks] : folders)
        if (marks.streamOnly && InTree(path, from))
            copies.push_back(to + path.substr(from.size()));
    // Creates the entry if there is none and sets this one flag; passwords, protection and groups
    // are not copied.
    for (const auto &copy : copies)
        folders[copy].streamOnly = true;
}

void AccountMetadata::Prune() {
    for (auto it = folders.begin(); it != folders.end();)
        it = it->second.empty() ? folders.erase(it) : std::next(it);
}

fs::path MetadataPath(const fs::path &root, const std::string &account) {
    return root / (account + ".meta");
}

AccountMetadata LoadMetadata(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        // A missing file is normal and stays silent; only one that exists but does not open is
        // logged.
        std::error_code ec;
        if (fs::exists(file, ec))
            LogLine("cannot read " + file.string() + "; the account's shares, locks and flags start empty");
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    return AccountMetadata::Parse(text.str());
}

bool SaveMetadata(const fs::path &file, const AccountMetadata &metadata) {
    return WriteFileAtomically(file, metadata.Serialize(), 0600);
}
