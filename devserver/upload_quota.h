#pragma once

#include "account_store.h"
#include "upload_file.h"

#include <cstdint>

// Bytes the account stores: every regular file of its home except the temporary files of
// uploads in progress (kept parts of cut-off uploads count). The caller holds account.mutex.
std::uint64_t StoredBytesLocked(const Account &account);

// One upload's share of its account's quota. Bytes count as they are written, against the
// stored files and every other upload of the account in progress, so parallel uploads can
// not together store more than the quota. The bytes of the file being replaced do not
// count. The share is given back when the object ends.
class UploadQuota {
public:
    enum class Result { Ok, OverQuota, Failed };

    // `partBytes`: what the kept part that this upload continues holds on disk already; it
    // counts as this upload's, not as stored.
    UploadQuota(Account &account, const std::filesystem::path &target, std::uint64_t partBytes = 0);
    ~UploadQuota();
    UploadQuota(const UploadQuota &) = delete;
    UploadQuota &operator=(const UploadQuota &) = delete;

    // Counts what the temporary file already holds (a resumed upload's copied part).
    Result Claim(const PendingUpload &upload);
    Result Write(PendingUpload &upload, const std::uint8_t *data, std::size_t length);
    // Checks once more against what is stored now, then puts the file in place.
    Result Commit(PendingUpload &upload);

private:
    bool FitsLocked(std::uint64_t adding) const;

    Account &account_;
    const std::uint64_t quota_;
    std::int64_t othersStored_ = 0; // stored bytes besides the replaced file, when it began
    std::int64_t changeAtStart_ = 0;
    std::uint64_t mine_ = 0; // this upload's part of account_.uploadingBytes
};
