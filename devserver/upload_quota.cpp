#include "upload_quota.h"

#include "folder_usage.h"

#include <algorithm>
#include <mutex>
#include <sys/stat.h>

namespace {

std::uint64_t RegularFileSize(const std::filesystem::path &path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? static_cast<std::uint64_t>(info.st_size)
                                                                     : 0;
}

} // namespace

std::uint64_t StoredBytesLocked(const Account &account) {
    const std::uint64_t onDisk = FolderUsageBytes(account.home);
    return onDisk - std::min(onDisk, account.uploadingBytes);
}

UploadQuota::UploadQuota(Account &account, const std::filesystem::path &target, std::uint64_t partBytes)
    : account_(account), quota_(account.config.quotaKb * 1024) {
    if (quota_ == 0)
        return;
    std::lock_guard lock(account_.mutex);
    othersStored_ = static_cast<std::int64_t>(StoredBytesLocked(account_)) -
                    static_cast<std::int64_t>(RegularFileSize(target)) - static_cast<std::int64_t>(partBytes);
    changeAtStart_ = account_.uploadedChange;
}

UploadQuota::~UploadQuota() {
    std::lock_guard lock(account_.mutex);
    account_.uploadingBytes -= std::min(mine_, account_.uploadingBytes);
}

// Stored bytes as they were, what finished uploads changed since, and every upload in
// progress (this one included).
bool UploadQuota::FitsLocked(std::uint64_t adding) const {
    if (quota_ == 0)
        return true;
    const std::int64_t total = othersStored_ + (account_.uploadedChange - changeAtStart_) +
                               static_cast<std::int64_t>(account_.uploadingBytes + adding);
    return total <= static_cast<std::int64_t>(quota_);
}

UploadQuota::Result UploadQuota::Claim(const PendingUpload &upload) {
    std::lock_guard lock(account_.mutex);
    const std::uint64_t adding = upload.size() - mine_;
    if (!FitsLocked(adding + 1)) // a full account takes no upload, not even an empty one
        return Result::OverQuota;
    account_.uploadingBytes += adding;
    mine_ += adding;
    return Result::Ok;
}

// The check and the write happen under one lock, so two uploads can not both take the
// last room.
UploadQuota::Result UploadQuota::Write(PendingUpload &upload, const std::uint8_t *data, std::size_t length) {
    std::lock_guard lock(account_.mutex);
    if (!FitsLocked(length))
        return Result::OverQuota;
    const std::uint64_t before = upload.size();
    const bool written = upload.Append(data, length);
    account_.uploadingBytes += upload.size() - before;
    mine_ += upload.size() - before;
    return written ? Result::Ok : Result::Failed;
}

UploadQuota::Result UploadQuota::Commit(PendingUpload &upload) {
    std::lock_guard lock(account_.mutex);
    const std::uint64_t replaced = RegularFileSize(upload.target());
    if (quota_ > 0) {
        // Mail and copies may have filled the account meanwhile.
        const std::uint64_t stored = StoredBytesLocked(account_);
        const std::uint64_t others = stored - std::min(replaced, stored);
        if (others + upload.size() > quota_)
            return Result::OverQuota;
    }
    if (!upload.Commit())
        return Result::Failed;
    account_.uploadingBytes -= std::min(mine_, account_.uploadingBytes);
    account_.uploadedChange += static_cast<std::int64_t>(upload.size()) - static_cast<std::int64_t>(replaced);
    mine_ = 0;
    return Result::Ok;
}
