// Edit locks (held in memory, released with their session) and server-side copies.
#include "ftp_session.h"

#include "folder_usage.h"

namespace fs = std::filesystem;

namespace {

// Copies a file or a folder tree; symbolic links are skipped, so a copy never pulls in
// anything from outside the home folder.
bool CopyTree(const fs::path &from, const fs::path &to) {
    std::error_code ec;
    const auto status = fs::symlink_status(from, ec);
    // A skipped link counts as success, so the rest of the tree is still copied.
    if (ec || fs::is_symlink(status))
        return !ec;
    if (fs::is_regular_file(status))
        return fs::copy_file(from, to, fs::copy_options::none, ec);
    // create_directory returns false for a folder that already exists, so two trees are not
    // merged. Entries that are neither file, folder nor link, such as sockets, make the copy fail.
    if (!fs::is_directory(status) || !fs::create_directory(to, ec))
        return false;
    // Stops at the first failure and leaves the partial copy behind; OnSiteCpto removes it.
    for (const auto &entry : fs::directory_iterator(from, ec))
        if (!CopyTree(entry.path(), to / entry.path().filename()))
            return false;
    return !ec;
}

std::uint64_t TreeBytes(const fs::path &path) {
    std::error_code ec;
    return fs::is_directory(path, ec) ? FolderUsageBytes(path) : fs::file_size(path, ec);
}

} // namespace

void FtpSession::OnSiteChklock(const std::string &argument) {
    const auto key = LockKey(argument);
    if (!key) {
        Reply(550, "No such file.");
        return;
    }
    std::lock_guard lock(account_->mutex);
    // The first case that applies wins: another session's lock, then read only (for buddy
    // sessions), then stream only. The session's own lock counts as free. Asking does not take the
    // lock; that is ACQLOCK's part.
    const auto it = account_->fileLocks.find(*key);
    if (it != account_->fileLocks.end() && it->second != id_)
        Reply(201, "Locked by another session.");
    else if (buddy_ && IsProtected(*key))
        Reply(450, "Read only.");
    else if (IsStreamOnly(*key))
        Reply(451, "Stream only.");
    else
        Reply(200, "Free.");
}

void FtpSession::OnSiteAcqlock(const std::string &argument) {
    const auto key = LockKey(argument);
    if (!key) {
        Reply(550, "No such file.");
        return;
    }
    std::lock_guard lock(account_->mutex);
    // A buddy session opens for editing only what it may change: its lock would hold off
    // the owner.
    if (buddy_ && IsProtected(*key)) {
        Reply(450, "Read only.");
        return;
    }
    if (buddy_ && IsStreamOnly(*key)) {
        Reply(451, "Stream only.");
        return;
    }
    const auto [it, added] = account_->fileLocks.emplace(*key, id_);
    if (!added && it->second != id_)
        Reply(201, "Locked by another session.");
    else
        Reply(200, "Lock granted.");
}

void FtpSession::OnSiteRellock(const std::string &argument) {
    const auto path = VirtualPath(argument);
    const auto key = path ? jail_->AccountRelative(*path) : std::nullopt;
    if (key) {
        std::lock_guard lock(account_->mutex);
        const auto it = account_->fileLocks.find(*key);
        // Another session's lock stays in place, yet the reply is 200 either way, so a client may
        // release twice without harm.
        if (it != account_->fileLocks.end() && it->second == id_)
            account_->fileLocks.erase(it);
    }
    Reply(200, "Lock released.");
}

void FtpSession::OnSiteCpfr(const std::string &argument) {
    const auto path = VirtualPath(argument);
    const auto real = path ? jail_->Target(*path) : std::nullopt;
    std::error_code ec;
    // Cleared before the checks, so a failed CPFR also drops an earlier one and CPTO cannot copy
    // the wrong source.
    copyFrom_.reset();
    // The home folder itself is refused as a source: any target inside it would be a copy into
    // itself.
    if (argument.empty() || !real || !fs::exists(*real, ec) || path == jail_->root() || !MayDownload(*path)) {
        Reply(550, "No such file or folder.");
        return;
    }
    copyFrom_ = *path;
    Reply(200, "Ready for CPTO.");
}

void FtpSession::OnSiteCpto(const std::string &argument) {
    const auto from = std::move(copyFrom_);
    copyFrom_.reset();
    if (!from || argument.empty()) {
        Reply(550, "CPFR first.");
        return;
    }
    // "dest/" copies into that folder under the same name; otherwise dest is the new path.
    std::string destination = argument;
    if (destination.back() == '/')
        destination += from->substr(from->rfind('/') + 1);
    const auto path = VirtualPath(destination);
    const auto source = jail_->Target(*from);
    const auto target = path ? jail_->Entry(*path) : std::nullopt;
    std::error_code ec;
    const bool intoItself = path && (*path == *from || path->rfind(*from + "/", 0) == 0);
    // A file replaces a file of the same name (the client asked the user first); nothing
    // else is copied over an existing entry.
    const auto targetStatus = target ? fs::symlink_status(*target, ec) : fs::file_status{};
    const bool replacesFile = source && fs::is_regular_file(targetStatus) && fs::is_regular_file(*source, ec);
    if (!source || !target || intoItself || (fs::exists(targetStatus) && !replacesFile) || !MayWrite(*path)) {
        Reply(550, "Copy failed.");
        return;
    }
    if (const std::uint64_t quota = account_->config.quotaKb * 1024;
        quota > 0 && UsedBytes() + TreeBytes(*source) > quota) {
        Reply(550, "Copy failed: quota exceeded.");
        return;
    }
    // Stream-only folders stay stream-only in the copy, marked before any byte of it
    // can be fetched.
    const bool folderCopy = fs::is_directory(*source, ec);
    if (folderCopy)
        MarkCopyStreamOnly(*from, *path);
    // A replaced file stays whole until its copy is complete.
    const fs::path written =
        replacesFile ? target->parent_path() / ("." + target->filename().string() + ".copying") : *target;
    if (!CopyTree(*source, written) || (replacesFile && (fs::rename(written, *target, ec), ec))) {
        fs::remove_all(written, ec);
        if (folderCopy)
            ForgetCopyMarks(*path);
        Reply(550, "Copy failed.");
        return;
    }
    Reply(200, "Copied.");
}

// The copy of a folder that is stream-only (itself or through a folder above it) is
// stream-only; so are the copies of the stream-only folders inside it.
void FtpSession::MarkCopyStreamOnly(const std::string &fromPath, const std::string &toPath) {
    const auto from = jail_->AccountRelative(fromPath);
    const auto to = jail_->AccountRelative(toPath);
    if (!from || !to)
        return;
    std::lock_guard lock(account_->mutex);
    if (IsStreamOnly(*from))
        account_->metadata.folders[*to].streamOnly = true;
    account_->metadata.CopyStreamOnlyMarks(*from, *to);
    account_->SaveMetadataLocked();
}

void FtpSession::ForgetCopyMarks(const std::string &toPath) {
    if (const auto to = jail_->AccountRelative(toPath)) {
        std::lock_guard lock(account_->mutex);
        account_->metadata.RemoveTree(*to);
        account_->SaveMetadataLocked();
    }
}
