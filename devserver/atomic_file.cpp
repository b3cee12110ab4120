/*
 * Writes the content to a temporary file and renames it over the target once it is complete. Any
 * failure before or at the rename is logged, removes the temporary file and leaves the target
 * untouched.
 */
#include "atomic_file.h"

#include "server_log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

bool WriteFileAtomically(const std::filesystem::path &path, std::string_view content, mode_t mode) {
    // In the target's folder, because rename can not cross file systems.
    std::string temp = path.string() + ".new-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        LogLine("cannot write " + path.string() + ": " + std::strerror(errno));
        return false;
    }
    bool ok = ::fchmod(fd, mode) == 0;
    const char *p = content.data();
    std::size_t left = content.size();
    while (ok && left > 0) {
        const ssize_t written = ::write(fd, p, left);
        if (written < 0 && errno == EINTR)
            continue;
        // A write may take only part: after 4 of 10 bytes, the loop goes on with the remaining 6.
        ok = written > 0;
        if (ok) {
            p += written;
            left -= static_cast<std::size_t>(written);
        }
    }
    ok = ok && ::fsync(fd) == 0;
    // Kept before close can overwrite errno.
    int reason = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        reason = errno;
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        reason = errno;
    }
    if (!ok) {
        LogLine("cannot write " + path.string() + ": " + std::strerror(reason));
        ::unlink(temp.c_str());
        return false;
    }
    // Syncing the folder makes the rename itself durable.
    const int dir =
        ::open(path.parent_path().empty() ? "." : path.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}
