#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

// A file being uploaded. The bytes go to a hidden temporary file in the target's folder;
// only Commit puts it in place of the target (one rename), so a refused or cut-off upload
// leaves the old file as it was. Whatever was neither committed nor kept is removed with the
// object.
class PendingUpload {
public:
    // Starts the temporary file; with keepBytes > 0 it begins with that many bytes of the
    // existing target (a resumed or appended upload). Nothing when the target can not be
    // written or is shorter than keepBytes.
    static std::unique_ptr<PendingUpload> Begin(const std::filesystem::path &target, std::uint64_t keepBytes);
    // Continues the temporary file of an earlier upload of `target` that was cut off, from
    // byte `keepBytes` (what follows is cut). Nothing when that file is gone or shorter.
    static std::unique_ptr<PendingUpload>
    Continue(const std::filesystem::path &target, const std::filesystem::path &temp, std::uint64_t keepBytes);
    ~PendingUpload();
    PendingUpload(const PendingUpload &) = delete;
    PendingUpload &operator=(const PendingUpload &) = delete;

    std::uint64_t size() const { return size_; }
    const std::filesystem::path &target() const { return target_; }
    bool Append(const std::uint8_t *data, std::size_t length);
    // Gives the new file the old one's permissions and renames it over the target.
    bool Commit();
    // The upload was cut off: its temporary file stays, with the bytes that arrived, for a
    // later upload to continue (the caller now owns the file).
    void KeepTemporaryFile();
    const std::filesystem::path &temporaryFile() const { return temp_; }

private:
    PendingUpload(std::filesystem::path target, std::filesystem::path temp, int fd)
        : target_(std::move(target)), temp_(std::move(temp)), fd_(fd) {}

    std::filesystem::path target_;
    std::filesystem::path temp_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
    bool committed_ = false;
};

// ".upload-" and 16 hex digits and ".part": the temporary name of an upload in progress.
bool IsUploadTempName(std::string_view name);

// Temporary files of uploads that a stopped server left behind, below `root`.
void RemoveLeftoverUploads(const std::filesystem::path &root);
