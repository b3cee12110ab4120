// Data links: PASV hands out a virtual port; the data link that names it (before or
// after the command) carries LIST, NLST, RETR, STOR or APPE. The data link is closed before
// the final reply, so the relay has delivered everything when the reply arrives.
#include "ftp_session.h"

#include "listing_format.h"
#include "server_log.h"
#include "storage_names.h"
#include "upload_quota.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr std::size_t kChunk = 64 * 1024;
// Longest stretch without a byte from the client that STOR accepts. Each received block starts the
// count again, so a slow but steady upload has no limit on its total time.
constexpr auto kDataSilenceLimit = 5min;

// Closes the descriptor on every return path of the method that holds it. Keep it a plain local: a
// copy would close the same descriptor twice.
struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

void FtpSession::OnPasv(const std::string &) {
    context_.passive.Remove(slot_);
    slot_ = context_.passive.Open(account_->config.name, id_);
    if (!slot_) {
        Reply(425, "Can't open passive connection.");
        return;
    }
    // The port travels as two decimal bytes, high one first: 50000 becomes 195,80 because 195 *
    // 256 + 80 = 50000. passiveHost is pasted in as it stands, so it must already use commas
    // between its numbers.
    Reply(227, "Entering Passive Mode (" + context_.passiveHost + "," + std::to_string(slot_->port() / 256) +
                   "," + std::to_string(slot_->port() % 256) + ").");
}

void FtpSession::OnRest(const std::string &argument) {
    std::uint64_t offset = 0;
    // The whole argument must be digits: "10x" stops at the x and leaves end short, while "-1", an
    // empty argument and a number above 64 bits set ec.
    const auto [end, ec] = std::from_chars(argument.data(), argument.data() + argument.size(), offset);
    if (ec != std::errc() || end != argument.data() + argument.size()) {
        Reply(501, "REST needs a byte offset.");
        return;
    }
    restartAt_ = offset;
    Reply(350, "Restart position accepted (" + argument + ").");
}

// Waits for the data link while watching the control link, so that ABOR or a dropped
// control link ends the wait instead of holding the session for the whole 30 s.
std::unique_ptr<LinkChannel> FtpSession::AwaitDataLink() {
    if (!slot_)
        return nullptr;
    std::unique_ptr<LinkChannel> link;
    while (!(link = slot_->Take(200ms)) && !slot_->Over())
        if (ControlAborted()) {
            abortedWaiting_ = true;
            break;
        }
    // The slot is given up whatever the outcome, so one PASV serves one transfer. A null result
    // covers three cases: no PASV, a slot that ended and an aborted wait.
    context_.passive.Remove(slot_);
    slot_.reset();
    return link;
}

void FtpSession::RefuseWithoutDataLink() {
    Reply(425, "Can't open data connection.");
    // AwaitDataLink sets this flag when ControlAborted ended the wait; ABOR then gets its own
    // answer after the 425. The exchange clears it so that the next refusal does not repeat the
    // 226.
    if (std::exchange(abortedWaiting_, false))
        Reply(226, "ABOR command successful.");
}

bool FtpSession::ControlAborted() {
    // Buffered lines are asked for first, since bytes already read from the socket no longer make
    // it readable. The 0 ms wait keeps the call short when the client is silent, as transfers make
    // it once per block.
    while (control_->HasBufferedLine() || control_->socket().WaitReadable(0ms)) {
        std::string line;
        const auto status = control_->ReadLine(line, 1s);
        if (status == LinkChannel::LineStatus::TimedOut)
            return false;
        if (status != LinkChannel::LineStatus::Ok) {
            controlLost_ = true;
            return true;
        }
        std::string verb = line.substr(0, line.find(' '));
        std::transform(verb.begin(), verb.end(), verb.begin(),
                       [](unsigned char c) { return std::toupper(c); });
        if (verb == "ABOR")
            return true;
        // Commands sent ahead during a transfer are kept in order, as they have been taken off the
        // link here and could not be read again. Blank lines and STAYUP are swallowed.
        if (!line.empty() && line != "STAYUP")
            deferred_.push_back(line);
    }
    return false;
}

void FtpSession::FinishTransfer(bool aborted, bool linkLost) {
    // aborted wins over linkLost: ABOR gets two replies, 426 for the transfer and 226 for the
    // command itself.
    if (aborted) {
        Reply(426, "Transfer aborted.");
        Reply(226, "ABOR command successful.");
    } else if (linkLost) {
        Reply(426, "Connection closed; transfer aborted.");
    } else {
        Reply(226, "Transfer complete.");
    }
}

// An ABOR during a transfer is picked up by ControlAborted, so this one finds none running; it
// still withdraws a port that PASV has opened.
void FtpSession::OnAbor(const std::string &) {
    context_.passive.Remove(slot_);
    slot_.reset();
    Reply(225, "No transfer to abort.");
}

void FtpSession::OnList(const std::string &argument) {
    SendListing(argument, false);
}

void FtpSession::OnNlst(const std::string &argument) {
    SendListing(argument, true);
}

void FtpSession::SendListing(const std::string &argument, bool namesOnly) {
    // Clients put "ls" options before the path ("LIST -la"); only "a" changes what is
    // listed: names beginning with "." (the server's own files among them) are hidden
    // without it, as ls does.
    std::string target = argument;
    bool showHidden = false;
    while (target.size() > 1 && target[0] == '-') {
        const auto blank = target.find(' ');
        showHidden = showHidden || target.substr(0, blank).find('a') != std::string::npos;
        target = blank == std::string::npos ? std::string() : target.substr(blank + 1);
    }
    const auto path = VirtualPath(target);
    const auto real = path ? jail_->Target(*path) : std::nullopt;
    std::error_code ec;
    if (!real || !fs::exists(*real, ec)) {
        context_.passive.Remove(slot_);
        slot_.reset();
        Reply(550, "No such file or directory.");
        return;
    }

    struct Row {
        std::string name;
        bool folder;
        std::uint64_t size;
        std::time_t modified;
    };
    std::vector<Row> rows;
    auto addRow = [&rows](const std::string &name, const fs::path &file) {
        struct stat info {};
        if (::stat(file.c_str(), &info) == 0)
            rows.push_back(
                {name, S_ISDIR(info.st_mode), static_cast<std::uint64_t>(info.st_size), info.st_mtime});
    };
    if (fs::is_directory(*real, ec)) {
        for (const auto &entry : fs::directory_iterator(*real, ec)) {
            const std::string name = entry.path().filename().string();
            if ((!showHidden && IsHiddenName(name)) || IsUploadTempName(name))
                continue; // uploads in progress are not there yet, even for "-a"
            std::error_code entryError;
            if (entry.is_symlink(entryError)) {
                const auto resolved = fs::canonical(entry.path(), entryError);
                if (entryError || !jail_->RealInside(resolved))
                    continue; // links that lead out of the home folder are not shown
            }
            addRow(entry.path().filename().string(), entry.path());
        }
        std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.name < b.name; });
    } else {
        addRow(real->filename().string(), *real);
    }

    std::string text;
    const std::time_t now = std::time(nullptr);
    for (const Row &row : rows)
        text += namesOnly ? row.name + "\r\n"
                          : FormatListingLine(row.folder, row.size, row.modified, now, account_->config.name,
                                              account_->config.name, row.name);

    auto link = AwaitDataLink();
    if (!link) {
        RefuseWithoutDataLink();
        return;
    }
    Reply(150, "Here comes the directory listing.");
    auto sent = LinkChannel::SendStatus::Sent;
    for (std::size_t offset = 0; offset < text.size() && sent == LinkChannel::SendStatus::Sent; offset += kChunk) {
        std::string chunk = text.substr(offset, kChunk);
        sent = link->SendInPlaceUnless(reinterpret_cast<std::uint8_t *>(chunk.data()), chunk.size(), *control_,
                                       [this] { return ControlAborted(); });
    }
    link->socket().ShutdownWrite();
    link.reset();

    // Listing the Inbox means the new mail has been seen.
    if (!buddy_ && jail_->AccountRelative(*path) == std::optional<std::string>("Inbox")) {
        std::lock_guard lock(account_->mutex);
        if (account_->metadata.newMail) {
            account_->metadata.newMail = false;
            account_->SaveMetadataLocked();
        }
    }
    FinishTransfer(sent == LinkChannel::SendStatus::Stopped, sent == LinkChannel::SendStatus::Lost);
}

void FtpSession::OnRetr(const std::string &argument) {
    const std::uint64_t offset = std::exchange(restartAt_, 0);
    const auto path = VirtualPath(argument);
    FileDescriptor file;
    struct stat info {};
    if (path)
        file.fd = jail_->OpenInside(*path, O_RDONLY | O_NONBLOCK); // a FIFO must not hold the session
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode) || !MayDownload(*path)) {
        context_.passive.Remove(slot_);
        slot_.reset();
        Reply(550, "Failed to open file.");
        return;
    }
    if (offset > 0 && ::lseek(file.fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
        Reply(550, "Could not seek to the restart position.");
        return;
    }
    if (offset > 0)
        LogLine("download of " + LoggableName(fs::path(*path).filename().string()) + " by " +
                LoggableName(account_->config.name) + " resumed at " + std::to_string(offset));
    auto link = AwaitDataLink();
    if (!link) {
        RefuseWithoutDataLink();
        return;
    }
    Reply(150, "Opening BINARY mode data connection for " + fs::path(*path).filename().string() + " (" +
                   std::to_string(static_cast<long long>(info.st_size)) + " bytes).");
    std::vector<std::uint8_t> buffer(kChunk);
    bool aborted = false;
    bool lost = false;
    for (;;) {
        const ssize_t got = ::read(file.fd, buffer.data(), buffer.size());
        if (got <= 0) {
            lost = got < 0;
            break;
        }
        const auto sent = link->SendInPlaceUnless(buffer.data(), static_cast<std::size_t>(got), *control_,
                                                  [this] { return ControlAborted(); });
        aborted = sent == LinkChannel::SendStatus::Stopped;
        lost = sent == LinkChannel::SendStatus::Lost;
        if (aborted || lost)
            break;
    }
    link->socket().ShutdownWrite();
    link.reset();
    FinishTransfer(aborted, lost);
}

void FtpSession::OnStor(const std::string &argument) {
    StoreUpload(argument, std::exchange(restartAt_, 0), false);
}

void FtpSession::OnAppe(const std::string &argument) {
    restartAt_ = 0;
    StoreUpload(argument, 0, true);
}

// Every upload goes to a temporary file beside the target and replaces it only when all
// of it arrived: a data link that ends normally before the 226. The quota and a failed
// write discard it; a reset data link, ABOR or a lost control link keep what arrived as the
// account's part of the target, and the old file stays as it was. REST n and STOR continue
// a kept part from byte n; without a part, a resumed (REST) or appended (APPE) upload starts
// its temporary file as a copy of the old file's first bytes.
void FtpSession::StoreUpload(const std::string &argument, std::uint64_t offset, bool append) {
    const auto path = VirtualPath(argument);
    const auto real = path ? jail_->Target(*path) : std::nullopt;
    std::error_code ec;
    auto refuse = [this](int code, const std::string &text) {
        context_.passive.Remove(slot_);
        slot_.reset();
        Reply(code, text);
    };
    if (!real || fs::is_directory(*real, ec) || !MayWrite(*path)) {
        refuse(553, "Could not create file.");
        return;
    }
    std::optional<UploadParts::Part> part;
    bool pastThePart = false;
    {
        std::lock_guard lock(account_->mutex);
        UploadParts &parts = account_->uploadParts;
        const auto now = UploadParts::Clock::now();
        parts.DropExpired(now); // before the quota counts them
        if (offset > 0 && !append) {
            const auto kept = parts.Find(*real, now);
            pastThePart = kept && offset > kept->size;
            if (kept && !pastThePart)
                part = parts.Take(*real, now);
        }
    }
    if (pastThePart) {
        refuse(554, "Restart position beyond the end of the kept part.");
        return;
    }
    const std::uint64_t existing = fs::is_regular_file(*real, ec) ? fs::file_size(*real, ec) : 0;
    if (append)
        offset = existing;
    if (!part && offset > existing) {
        refuse(554, "Restart position beyond the end of the file.");
        return;
    }
    std::unique_ptr<PendingUpload> upload =
        part ? PendingUpload::Continue(*real, part->temp, offset) : nullptr;
    UploadQuota quota(*account_, *real, upload ? upload->size() : 0);
    if (!part)
        upload = PendingUpload::Begin(*real, offset);
    if (!upload) {
        refuse(553, "Could not create file.");
        return;
    }
    if (quota.Claim(*upload) != UploadQuota::Result::Ok) {
        refuse(552, "Quota exceeded.");
        if (part)
            KeepPart(*real, *upload);
        return;
    }
    auto link = AwaitDataLink();
    if (!link) {
        RefuseWithoutDataLink();
        if (part)
            KeepPart(*real, *upload);
        return;
    }
    if (offset > 0)
        LogLine("upload of " + LoggableName(fs::path(*path).filename().string()) + " by " +
                LoggableName(account_->config.name) +
                (part ? " (its kept part)" : " (the stored file's first bytes)") + " resumed at " +
                std::to_string(offset));
    Reply(150, "Ok to send data.");
    std::vector<std::uint8_t> buffer(kChunk);
    bool aborted = false;
    bool lost = false;
    auto written = UploadQuota::Result::Ok;
    auto silentSince = std::chrono::steady_clock::now();
    for (;;) {
        const ssize_t got = link->Receive(buffer.data(), buffer.size(), 1s);
        if (ControlAborted()) {
            aborted = true;
            break;
        }
        if (got == NetSocket::kTimedOut) {
            if (std::chrono::steady_clock::now() - silentSince > kDataSilenceLimit) {
                lost = true;
                break;
            }
            continue;
        }
        if (got <= 0) {
            lost = got < 0;
            break;
        }
        silentSince = std::chrono::steady_clock::now();
        written = quota.Write(*upload, buffer.data(), static_cast<std::size_t>(got));
        if (written != UploadQuota::Result::Ok)
            break;
    }
    link.reset();
    // An ABOR or a dropped control link right behind the last byte still cuts it off.
    if (!aborted && !lost && written == UploadQuota::Result::Ok && ControlAborted())
        aborted = true;
    const bool cutOff = written == UploadQuota::Result::Ok && (aborted || lost);
    if (cutOff) {
        KeepPart(*real, *upload);
    } else if (written == UploadQuota::Result::Ok) {
        written = quota.Commit(*upload);
        if (written == UploadQuota::Result::Ok)
            DropParts(*real); // an older part, another session's perhaps
    }
    if (written == UploadQuota::Result::OverQuota)
        Reply(552, "Quota exceeded; upload discarded.");
    else if (written == UploadQuota::Result::Failed)
        Reply(451, "Could not store the file; upload discarded.");
    else
        FinishTransfer(aborted, lost);
}

// What a cut-off upload brought stays for a later session of the account; an upload that
// brought nothing leaves nothing to continue.
void FtpSession::KeepPart(const fs::path &target, PendingUpload &upload) {
    if (upload.size() == 0)
        return;
    upload.KeepTemporaryFile();
    std::lock_guard lock(account_->mutex);
    account_->uploadParts.Keep(target, upload.temporaryFile(), upload.size(), UploadParts::Clock::now());
}

void FtpSession::DropParts(const fs::path &at) {
    std::lock_guard lock(account_->mutex);
    account_->uploadParts.DropAt(at);
}
