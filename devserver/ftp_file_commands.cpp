// Folders and names: PWD, CWD, CDUP, SIZE (with the folder access probe), MDTM, DELE,
// MKD, RMD, RNFR and RNTO. Every path goes through the session's HomeJail.
#include "ftp_session.h"

#include <algorithm>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// RFC 959: a double quote inside a quoted path name is doubled.
std::string Quoted(const std::string &path) {
    std::string out = "\"";
    // The path a"b comes out as "a""b" with its outer quotes.
    for (char c : path) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

// A folder counts as enterable only when the process may both list it (read) and pass through it
// (execute).
bool CanEnter(const fs::path &folder) {
    return ::access(folder.c_str(), R_OK | X_OK) == 0;
}

} // namespace

void FtpSession::OnPwd(const std::string &) {
    Reply(257, Quoted(currentFolder_) + " is the current directory.");
}

// Every check comes before currentFolder_ changes, so a failed CWD leaves the session where it
// was. What is stored is the virtual path, not the real one, because PWD shows it to the client.
void FtpSession::OnCwd(const std::string &argument) {
    const auto path = VirtualPath(argument);
    const auto real = path ? jail_->Target(*path) : std::nullopt;
    std::error_code ec;
    if (!real || !fs::is_directory(*real, ec) || !CanEnter(*real)) {
        Reply(550, "Failed to change directory.");
        return;
    }
    currentFolder_ = *path;
    Reply(250, "Directory successfully changed.");
}

void FtpSession::OnCdup(const std::string &) {
    OnCwd("..");
}

// For a folder the number is an access probe rather than a size: 0 means it exists but cannot be
// entered, anything above 0 that it can. A file gets its size in bytes, so an empty file also
// answers 0.
void FtpSession::OnSize(const std::string &argument) {
    const auto path = VirtualPath(argument);
    if (path && jail_->Classify(*path) == HomeJail::Place::Above) {
        Reply(213, "0"); // exists, but may not be entered
        return;
    }
    const auto real = path ? jail_->Target(*path) : std::nullopt;
    struct stat info {};
    if (!real || ::stat(real->c_str(), &info) != 0) {
        Reply(550, "Could not get file size.");
        return;
    }
    // A file system may report size 0 for a folder; raising it to 1 keeps an enterable folder from
    // looking closed.
    if (S_ISDIR(info.st_mode))
        Reply(213, CanEnter(*real) ? std::to_string(std::max<long long>(1, info.st_size)) : "0");
    else
        Reply(213, std::to_string(static_cast<long long>(info.st_size)));
}

void FtpSession::OnMdtm(const std::string &argument) {
    const auto real = ReadableTarget(argument);
    struct stat info {};
    if (!real || ::stat(real->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        Reply(550, "Could not get file modification time.");
        return;
    }
    // The time goes out in UTC as fourteen digits, so 2 January 2024, 03:04:05 becomes
    // 20240102030405.
    std::tm tm{};
    gmtime_r(&info.st_mtime, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &tm);
    Reply(213, text);
}

void FtpSession::OnDele(const std::string &argument) {
    const auto path = VirtualPath(argument);
    const auto real = path ? jail_->Entry(*path) : std::nullopt;
    std::error_code ec;
    // symlink_status does not follow links, so a link to a folder passes this test and the link
    // itself is removed, not the folder. The test of real must come first: it also guarantees that
    // path has a value for MayWrite. A name that does not exist makes remove return false without
    // an error, which also ends in 550.
    if (!real || fs::is_directory(fs::symlink_status(*real, ec)) || !MayWrite(*path) ||
        !fs::remove(*real, ec) || ec) {
        Reply(550, "Delete operation failed.");
        return;
    }
    DropParts(*real);
    Reply(250, "Delete operation successful.");
}

void FtpSession::OnMkd(const std::string &argument) {
    const auto path = VirtualPath(argument);
    const auto real = path ? jail_->Entry(*path) : std::nullopt;
    // mkdir creates one level only and fails when the name is taken, so a missing parent or an
    // existing entry gets 550.
    if (!real || !MayWrite(*path) || ::mkdir(real->c_str(), 0755) != 0) {
        Reply(550, "Create directory operation failed.");
        return;
    }
    Reply(257, Quoted(*path) + " created.");
}

// The client removes a folder with one RMD, contents and all.
void FtpSession::OnRmd(const std::string &argument) {
    const auto path = VirtualPath(argument);
    const auto real = path ? jail_->Entry(*path) : std::nullopt;
    std::error_code ec;
    // A symbolic link to a folder is refused here, since the status is that of the link.
    if (!real || !fs::is_directory(fs::symlink_status(*real, ec)) || !MayWrite(*path)) {
        Reply(550, "Remove directory operation failed.");
        return;
    }
    // The removal can stop halfway with part of the contents gone. The parts are therefore dropped
    // before the error is looked at, while the metadata is kept unless the whole tree went.
    fs::remove_all(*real, ec);
    DropParts(*real);
    if (ec) {
        Reply(550, "Remove directory operation failed.");
        return;
    }
    if (const auto relative = jail_->AccountRelative(*path)) {
        std::lock_guard lock(account_->mutex);
        account_->metadata.RemoveTree(*relative);
        account_->SaveMetadataLocked();
    }
    Reply(250, "Remove directory operation successful.");
}

void FtpSession::OnRnfr(const std::string &argument) {
    const auto path = VirtualPath(argument);
    const auto real = path ? jail_->Entry(*path) : std::nullopt;
    std::error_code ec;
    // The link itself is examined, so a link whose target is missing can still be renamed.
    if (!real || !fs::exists(fs::symlink_status(*real, ec)) || !MayWrite(*path)) {
        Reply(550, "RNFR command failed.");
        return;
    }
    renameFrom_ = *path;
    Reply(350, "Ready for RNTO.");
}

void FtpSession::OnRnto(const std::string &argument) {
    // Moving from an optional leaves it engaged, hence the explicit reset. One RNFR thus serves
    // one RNTO, even when that rename fails.
    const auto from = std::move(renameFrom_);
    renameFrom_.reset();
    if (!from) {
        Reply(503, "RNFR required first.");
        return;
    }
    const auto path = VirtualPath(argument);
    const auto source = jail_->Entry(*from);
    const auto target = path ? jail_->Entry(*path) : std::nullopt;
    std::error_code ec;
    // rename() silently replaces an existing file, but an existing folder, or a link to one, is
    // refused as the target.
    if (!source || !target || !MayWrite(*path) || fs::is_directory(*target, ec) ||
        std::rename(source->c_str(), target->c_str()) != 0) {
        Reply(550, "Rename failed.");
        return;
    }
    // A part continues the file it was cut off from, under that name only.
    DropParts(*source);
    DropParts(*target);
    const auto fromRelative = jail_->AccountRelative(*from);
    const auto toRelative = jail_->AccountRelative(*path);
    // Metadata is keyed by account-relative path, so the entries follow the rename only when both
    // ends have such a path. Change and save happen under one lock.
    if (fromRelative && toRelative) {
        std::lock_guard lock(account_->mutex);
        account_->metadata.MoveTree(*fromRelative, *toRelative);
        account_->SaveMetadataLocked();
    }
    Reply(250, "Rename successful.");
}
