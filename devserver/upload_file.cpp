#include "upload_file.h"

#include <cerrno>
#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTempPrefix = ".upload-";
constexpr std::string_view kTempSuffix = ".part";
constexpr std::size_t kTempDigits = 16;

std::string TempName() {
    unsigned char bytes[kTempDigits / 2];
    RAND_bytes(bytes, sizeof bytes);
    static constexpr char digits[] = "0123456789abcdef";
    std::string name(kTempPrefix);
    for (unsigned char b : bytes) {
        name += digits[b >> 4];
        name += digits[b & 0x0F];
    }
    return name + std::string(kTempSuffix);
}

bool CopyPrefix(int from, int to, std::uint64_t length) {
    off_t inOffset = 0;
    while (length > 0) {
        const ssize_t copied = ::copy_file_range(from, &inOffset, to, nullptr, length, 0);
        if (copied < 0 && errno == EINTR)
            continue;
        if (copied <= 0)
            return false;
        length -= static_cast<std::uint64_t>(copied);
    }
    return true;
}

} // namespace

std::unique_ptr<PendingUpload> PendingUpload::Begin(const fs::path &target, std::uint64_t keepBytes) {
    // The rename would replace a file that may not be written; it stays as it is.
    if (::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0)
        return nullptr;
    fs::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 4 && fd < 0; ++attempt) {
        temp = target.parent_path() / TempName();
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST)
            return nullptr;
    }
    if (fd < 0)
        return nullptr;
    std::unique_ptr<PendingUpload> upload(new PendingUpload(target, temp, fd));
    if (keepBytes > 0) {
        const int old = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        const bool ok = old >= 0 && ::fstat(old, &info) == 0 && S_ISREG(info.st_mode) &&
                        static_cast<std::uint64_t>(info.st_size) >= keepBytes && CopyPrefix(old, fd, keepBytes);
        if (old >= 0)
            ::close(old);
        if (!ok)
            return nullptr;
        upload->size_ = keepBytes;
    }
    return upload;
}

std::unique_ptr<PendingUpload> PendingUpload::Continue(const fs::path &target, const fs::path &temp,
                                                       std::uint64_t keepBytes) {
    if (::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0)
        return nullptr;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    std::unique_ptr<PendingUpload> upload(new PendingUpload(target, temp, fd));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) < keepBytes ||
        ::ftruncate(fd, static_cast<off_t>(keepBytes)) != 0 ||
        ::lseek(fd, static_cast<off_t>(keepBytes), SEEK_SET) < 0)
        return nullptr;
    upload->size_ = keepBytes;
    return upload;
}

PendingUpload::~PendingUpload() {
    if (fd_ >= 0)
        ::close(fd_);
    if (!committed_)
        ::unlink(temp_.c_str());
}

bool PendingUpload::Append(const std::uint8_t *data, std::size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(fd_, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        length -= static_cast<std::size_t>(written);
        size_ += static_cast<std::uint64_t>(written);
    }
    return true;
}

bool PendingUpload::Commit() {
    // A replaced file keeps its permissions; a new one gets the usual 0644.
    struct stat old {};
    if (::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode) && ::fchmod(fd_, old.st_mode & 07777) != 0)
        return false;
    const bool closed = ::close(std::exchange(fd_, -1)) == 0;
    if (!closed || ::rename(temp_.c_str(), target_.c_str()) != 0)
        return false;
    committed_ = true;
    return true;
}

void PendingUpload::KeepTemporaryFile() {
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
    committed_ = true;
}

bool IsUploadTempName(std::string_view name) {
    if (name.size() != kTempPrefix.size() + kTempDigits + kTempSuffix.size() || !name.starts_with(kTempPrefix) ||
        !name.ends_with(kTempSuffix))
        return false;
    const auto digits = name.substr(kTempPrefix.size(), kTempDigits);
    return digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

void RemoveLeftoverUploads(const fs::path &root) {
    std::error_code ec;
    std::vector<fs::path> leftovers;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        if (IsUploadTempName(it->path().filename().string()) && it->is_regular_file(entryError) &&
            !it->is_symlink(entryError))
            leftovers.push_back(it->path());
    }
    for (const auto &path : leftovers)
        fs::remove(path, ec);
}
