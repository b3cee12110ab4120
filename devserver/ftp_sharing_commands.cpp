// Sharing: folder passwords (buddy sign-in), protection for buddy sessions, the account's
// shared folder "_XyAQ23__9ui", company folders and the current folder's permissions.
#include "ftp_session.h"

#include "password_hash.h"
#include "storage_names.h"

#include <filesystem>
#include <locale>
#include <optional>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Two characters, a backslash and an ampersand; OnSiteEncf steps over them with a fixed 2, so both
// must change together.
constexpr const char *kListSeparator = "\\&";

// The code point that starts at `at` in UTF-8 text, moving `at` past it; nothing for bytes
// that are not UTF-8.
std::optional<char32_t> NextCodePoint(const std::string &text, std::size_t &at) {
    // The caller must keep `at` inside the text. The lead byte is consumed even when it turns out
    // invalid.
    const auto lead = static_cast<unsigned char>(text[at++]);
    // The high bits of the lead byte give the number of bytes that follow: 0xC3 shifted right by 5
    // is 6, so one more byte is expected.
    const int extra = lead < 0x80           ? 0
                      : (lead >> 5) == 0x6  ? 1
                      : (lead >> 4) == 0xE  ? 2
                      : (lead >> 3) == 0x1E ? 3
                                            : -1;
    // A sequence cut off by the end of the text is refused here, before the loop could read past
    // it.
    if (extra < 0 || at + extra > text.size())
        return std::nullopt;
    // Keeps the lead byte's payload bits. For the bytes C3 A9 the mask is 0x1F, leaving 3; the
    // loop then makes 3 * 64 + 0x29 = 233, the letter "é".
    char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        const auto next = static_cast<unsigned char>(text[at++]);
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        code = (code << 6) | (next & 0x3F);
    }
    return code;
}

// Letters of every script, as the client counts them.
bool IsLetter(char32_t code) {
    // Built once, on first use. std::locale throws when the system lacks the named locale, and the
    // classic one then takes its place.
    static const std::locale unicode = [] {
        try {
            return std::locale("C.UTF-8");
        } catch (const std::runtime_error &) {
            return std::locale::classic();
        }
    }();
    return std::use_facet<std::ctype<wchar_t>>(unicode).is(std::ctype_base::alpha,
                                                           static_cast<wchar_t>(code));
}

// 5 to 12 characters, each a letter, a digit, "-", "." or "_": what the client lets users type.
bool IsValidSharingPassword(const std::string &password) {
    // Counts code points, not bytes: "åäö12" takes 8 bytes but has 5 characters, just enough.
    std::size_t count = 0;
    for (std::size_t at = 0; at < password.size(); ++count) {
        const auto code = NextCodePoint(password, at);
        if (!code)
            return false;
        const bool allowed = *code < 0x80 ? std::isalnum(static_cast<int>(*code)) || *code == '-' ||
                                                *code == '.' || *code == '_'
                                          : IsLetter(*code);
        if (!allowed)
            return false;
    }
    return count >= 5 && count <= 12;
}

// A top-level name has the parent "", the same value CurrentRelative gives for the home.
std::string ParentOf(const std::string &relative) {
    const auto slash = relative.rfind('/');
    return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

std::string NameOf(const std::string &relative) {
    // Without a slash, rfind gives npos and adding 1 wraps to 0, so the whole name is returned.
    return relative.substr(relative.rfind('/') + 1);
}

} // namespace

// Takes the account mutex itself, so callers must not hold it. Reads the marks rather than the
// disk, then drops entries whose folder no longer exists.
template <typename Test> std::string FtpSession::MarkedChildren(Test test) const {
    const std::string current = CurrentRelative();
    std::string names;
    std::lock_guard lock(account_->mutex);
    for (const auto &[path, marks] : account_->metadata.folders) {
        std::error_code ec;
        // The home's own entry "" has to be skipped by hand, because its parent is also "" and it
        // would be listed inside itself. In "docs", the key "docs/a" passes, while "docs/a/b" has
        // the parent "docs/a" and does not.
        if (path.empty() || ParentOf(path) != current || !test(marks) ||
            !fs::is_directory(account_->home / path, ec))
            continue;
        if (!names.empty())
            names += kListSeparator;
        names += NameOf(path);
    }
    return names;
}

// With nothing shared the answer is still 200, with an empty list.
void FtpSession::OnSiteGetshared(const std::string &) {
    Reply(200, MarkedChildren([](const FolderMarks &m) { return !m.password.empty(); }));
}

void FtpSession::OnSiteGetprotected(const std::string &) {
    Reply(200, MarkedChildren([](const FolderMarks &m) { return m.isProtected; }));
}

// Gives one name per call, counted from 1, so a client can ask for 1, 2, 3 and so on until it gets
// 550. The list is built anew each time, so a number may point to another folder after a change.
void FtpSession::OnSiteEncf(const std::string &argument) {
    std::size_t index = 0;
    try {
        index = std::stoul(argument);
    } catch (...) {
        Reply(501, "ENCF needs a number.");
        return;
    }
    const std::string names = MarkedChildren([](const FolderMarks &m) { return m.company; });
    std::size_t start = 0;
    // With names "a\&b" and index 2, the first round ends at 1 and moves start to 3, and the
    // second returns "b". Index 0 never matches and ends in the 550 below.
    for (std::size_t n = 1; !names.empty(); ++n) {
        const auto end = names.find(kListSeparator, start);
        if (n == index) {
            Reply(200, names.substr(start, end == std::string::npos ? std::string::npos : end - start));
            return;
        }
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    Reply(550, "No more company folders.");
}

void FtpSession::OnSiteGetperms(const std::string &) {
    const std::string current = CurrentRelative();
    std::lock_guard lock(account_->mutex);
    // Protection is tested first, so a buddy in a folder that is both protected and stream-only
    // gets 201. Both tests need the mutex held.
    if (buddy_ && IsProtected(current))
        Reply(201, "Read only.");
    else if (IsStreamOnly(current))
        Reply(205, "Stream only.");
    else
        Reply(200, "Read and write.");
}

// Folder passwords are given back to their owner only, never to a buddy session.
void FtpSession::OnSiteGetfolderpass(const std::string &argument) {
    const auto relative = ChildRelative(argument);
    // A buddy session and an invalid name get the same answer as a folder without a password.
    if (buddy_ || !relative) {
        Reply(550, "No password.");
        return;
    }
    std::lock_guard lock(account_->mutex);
    // Uses find, because operator[] would add an entry for every folder asked about.
    const auto it = account_->metadata.folders.find(*relative);
    if (it == account_->metadata.folders.end() || it->second.password.empty()) {
        Reply(550, "No password.");
        return;
    }
    Reply(200, it->second.password);
}

void FtpSession::OnSiteSetfolderpass(const std::string &argument) {
    // The argument is "password path". Valid passwords contain no blank, so the first one ends the
    // password and the path may hold more: "abc12 my docs" names the folder "my docs".
    const auto blank = argument.find(' ');
    const std::string password = argument.substr(0, blank);
    const auto path = blank == std::string::npos ? std::nullopt : VirtualPath(argument.substr(blank + 1));
    const auto real = path ? jail_->Target(*path) : std::nullopt;
    const auto relative = path ? jail_->AccountRelative(*path) : std::nullopt;
    std::error_code ec;
    // The home itself and the shared folder cannot get a folder password; the shared folder's
    // password is set through SHAREPASS.
    if (buddy_ || !IsValidSharingPassword(password) || !real || !relative || relative->empty() ||
        *relative == kSharedFolderName || !fs::is_directory(*real, ec)) {
        Reply(550, "Could not share the folder.");
        return;
    }
    // A password must open one folder only; the account's own password opens the account.
    const bool accountPassword = VerifyPassword(password, account_->config.passwordHash);
    // Locked after the check against the account's password hash, and held from the search for
    // duplicates to the save, so two sessions cannot both claim one password.
    std::lock_guard lock(account_->mutex);
    bool usedElsewhere = accountPassword || account_->metadata.sharePassword == password;
    // The folder's own entry is left out, so setting the same password on it again succeeds.
    for (const auto &[other, marks] : account_->metadata.folders)
        usedElsewhere = usedElsewhere || (other != *relative && marks.password == password);
    if (usedElsewhere) {
        Reply(201, "That password is already in use.");
        return;
    }
    account_->metadata.folders[*relative].password = password;
    account_->SaveMetadataLocked() ? Reply(200, "Folder shared.")
                                   : Reply(550, "Could not save the password.");
}

void FtpSession::OnSiteRemfolderpass(const std::string &argument) {
    if (buddy_) {
        Reply(202, "Not allowed in a shared-folder session.");
        return;
    }
    // The folder need not exist on disk, so the password of a deleted folder can still be removed.
    const auto path = VirtualPath(argument);
    const auto relative = path ? jail_->AccountRelative(*path) : std::nullopt;
    std::lock_guard lock(account_->mutex);
    // A path without an account-relative form yields end(), so one test below covers both cases.
    const auto it = relative ? account_->metadata.folders.find(*relative) : account_->metadata.folders.end();
    if (it == account_->metadata.folders.end() || it->second.password.empty()) {
        Reply(201, "The folder is not shared.");
        return;
    }
    it->second.password.clear();
    // Runs before the save so that the stored data matches the pruned map; `it` must not be used
    // after this.
    account_->metadata.Prune();
    account_->SaveMetadataLocked() ? Reply(200, "Folder no longer shared.") : Reply(201, "Could not save.");
}

void FtpSession::SetProtection(const std::string &name, bool on) {
    const auto relative = ChildRelative(name);
    std::error_code ec;
    // PROTECT and UNPROTECT take the name of an entry in the current folder, unlike SETFOLDERPASS,
    // which takes a path.
    if (buddy_ || !relative || !fs::is_directory(account_->home / *relative, ec)) {
        Reply(550, "No such folder.");
        return;
    }
    std::lock_guard lock(account_->mutex);
    // Creates the entry if there is none, even when turning protection off; Prune follows before
    // the save.
    account_->metadata.folders[*relative].isProtected = on;
    account_->metadata.Prune();
    account_->SaveMetadataLocked() ? Reply(200, on ? "Folder protected." : "Folder unprotected.")
                                   : Reply(550, "Could not save.");
}

void FtpSession::OnSiteProtect(const std::string &argument) {
    SetProtection(argument, true);
}

void FtpSession::OnSiteUnprotect(const std::string &argument) {
    SetProtection(argument, false);
}

void FtpSession::OnSiteSharepass(const std::string &argument) {
    const auto blank = argument.find(' ');
    const std::string user = argument.substr(0, blank);
    const std::string password = blank == std::string::npos ? std::string() : argument.substr(blank + 1);
    // The user must be the signed-in account itself. The account's own password is refused, since
    // it already opens the whole account.
    if (buddy_ || user != account_->config.name || !IsValidSharingPassword(password) ||
        VerifyPassword(password, account_->config.passwordHash)) {
        Reply(550, "Could not change the shared folder's password.");
        return;
    }
    std::error_code ec;
    fs::create_directories(account_->home / kSharedFolderName, ec);
    std::lock_guard lock(account_->mutex);
    if (account_->metadata.sharePassword == password) {
        Reply(201, "Same password as before.");
        return;
    }
    // The counterpart of the test in OnSiteSetfolderpass: together they keep the shared folder and
    // the other folders from having the same password.
    for (const auto &[path, marks] : account_->metadata.folders)
        if (marks.password == password) {
            Reply(550, "That password is already in use.");
            return;
        }
    account_->metadata.sharePassword = password;
    account_->SaveMetadataLocked() ? Reply(200, "Password changed.") : Reply(550, "Could not save.");
}

void FtpSession::OnSiteCrcff(const std::string &argument) {
    const auto relative = ChildRelative(argument);
    const auto path = VirtualPath(argument);
    const auto real = path ? jail_->Entry(*path) : std::nullopt;
    // An existing folder becomes a company folder; a file of that name does not.
    std::error_code error;
    // mkdir makes a single level, so the parent must exist. EEXIST is let through, and
    // is_directory then tells an existing folder from a file.
    if (buddy_ || !relative || !real || (::mkdir(real->c_str(), 0755) != 0 && errno != EEXIST) ||
        !std::filesystem::is_directory(*real, error)) {
        Reply(550, "Could not create the company folder.");
        return;
    }
    std::lock_guard lock(account_->mutex);
    account_->metadata.folders[*relative].company = true;
    // Remembered for CRCFG, which names no folder; the next CRCFF replaces it.
    companyFolder_ = *relative;
    account_->SaveMetadataLocked() ? Reply(200, "Company folder created.") : Reply(550, "Could not save.");
}

// Works on the folder of this session's last CRCFF. That command refuses buddy sessions, so there
// is no separate buddy test here.
void FtpSession::OnSiteCrcfg(const std::string &argument) {
    if (!companyFolder_ || argument.empty() || argument.find('\0') != std::string::npos) {
        Reply(550, "Create the company folder first.");
        return;
    }
    std::lock_guard lock(account_->mutex);
    account_->metadata.folders[*companyFolder_].group = argument;
    account_->SaveMetadataLocked() ? Reply(200, "Group set.") : Reply(550, "Could not save.");
}
