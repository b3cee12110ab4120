/*
 * Maps the virtual paths that clients name onto real files below one root folder and refuses those
 * that lead out of it. NormalizeVirtualPath turns client text into an absolute path without dot
 * segments. The class compares such paths as plain text, so they must be normalised before they
 * reach it. Target and Entry get a candidate from RealOf and check its resolved form against
 * realRoot_, while OpenInside leaves that check to the kernel.
 */
#include "home_jail.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

std::optional<std::string> NormalizeVirtualPath(std::string_view currentFolder, std::string_view argument) {
    if (argument.empty() || argument.find('\0') != std::string_view::npos ||
        currentFolder.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::vector<std::string_view> parts;
    auto walk = [&parts](std::string_view path) {
        std::size_t start = 0;
        while (start <= path.size()) {
            const auto slash = path.find('/', start);
            const auto end = slash == std::string_view::npos ? path.size() : slash;
            const std::string_view part = path.substr(start, end - start);
            if (part == "..") {
                if (parts.empty())
                    return false;
                parts.pop_back();
            } else if (!part.empty() && part != ".") {
                parts.push_back(part);
            }
            if (slash == std::string_view::npos)
                break;
            start = slash + 1;
        }
        return true;
    };
    // An absolute argument ignores the current folder; a relative one continues from its parts, so
    // "/home/demo" with "../x//y/" gives "/home/x/y".
    if (argument.front() != '/' && !walk(currentFolder))
        return std::nullopt;
    if (!walk(argument))
        return std::nullopt;
    std::string result;
    for (const auto part : parts)
        result.append("/").append(part);
    return result.empty() ? std::string("/") : result;
}

bool IsValidEntryName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// Matches whole components: "/home/demo2" is not within "/home/demo", because the character at
// index 10 is "2", not "/".
static bool IsWithin(const std::string &path, const std::string &root) {
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            (root == "/" || path[root.size()] == '/'));
}

HomeJail::HomeJail(std::string accountName, std::string folderBelowHome, fs::path realAccountHome)
    : accountHome_("/home/" + std::move(accountName)) {
    root_ = folderBelowHome.empty() ? accountHome_ : accountHome_ + "/" + folderBelowHome;
    std::error_code ec;
    const fs::path real = folderBelowHome.empty() ? realAccountHome : realAccountHome / folderBelowHome;
    // RealInside compares text with resolved paths, so the root has to be canonical too. If it
    // can't be resolved, for instance because the folder is missing, the lexical form is kept.
    realRoot_ = fs::canonical(real, ec);
    if (ec)
        realRoot_ = real.lexically_normal();
}

HomeJail::Place HomeJail::Classify(const std::string &virtualPath) const {
    if (IsWithin(virtualPath, root_))
        return Place::Inside;
    // With the root "/home/demo/Music", "/home/demo" is Above and "/home/demo/Docs" is Outside.
    if (IsWithin(root_, virtualPath))
        return Place::Above;
    return Place::Outside;
}

bool HomeJail::RealInside(const fs::path &canonicalPath) const {
    return IsWithin(canonicalPath.string(), realRoot_.string());
}

std::optional<fs::path> HomeJail::RealOf(const std::string &virtualPath) const {
    if (Classify(virtualPath) != Place::Inside)
        return std::nullopt;
    const std::string rest = virtualPath.substr(root_.size());
    // The leading slash is dropped because operator/ with an absolute right side would discard
    // realRoot_.
    return rest.empty() ? realRoot_ : realRoot_ / rest.substr(1);
}

std::optional<fs::path> HomeJail::Target(const std::string &virtualPath) const {
    const auto real = RealOf(virtualPath);
    if (!real)
        return std::nullopt;
    std::error_code ec;
    // symlink_status does not follow a final link, so a dangling one counts as existing and fails
    // below instead of reaching Entry as a new name.
    if (fs::exists(fs::symlink_status(*real, ec))) {
        const fs::path resolved = fs::canonical(*real, ec); // fails for a dangling link
        if (ec || !RealInside(resolved))
            return std::nullopt;
        return resolved;
    }
    return Entry(virtualPath);
}

std::optional<fs::path> HomeJail::Entry(const std::string &virtualPath) const {
    const auto real = RealOf(virtualPath);
    if (!real || virtualPath == root_)
        return std::nullopt;
    std::error_code ec;
    const fs::path parent = fs::canonical(real->parent_path(), ec);
    if (ec || !RealInside(parent))
        return std::nullopt;
    return parent / real->filename();
}

std::optional<std::string> HomeJail::AccountRelative(const std::string &virtualPath) const {
    if (Classify(virtualPath) != Place::Inside)
        return std::nullopt;
    // Counted from the account home even when root_ lies deeper: "/home/demo/Music/a" gives
    // "Music/a" in either case.
    return virtualPath.size() == accountHome_.size() ? std::string()
                                                     : virtualPath.substr(accountHome_.size() + 1);
}

std::string HomeJail::VirtualOf(const fs::path &realPath) const {
    const std::string real = realPath.string();
    const std::string base = realRoot_.string();
    // A real path outside the root is answered with the root's virtual path, so no real location
    // shows.
    if (!IsWithin(real, base))
        return root_;
    return root_ + real.substr(base.size());
}

int HomeJail::OpenInside(const std::string &virtualPath, int flags) const {
    if (Classify(virtualPath) != Place::Inside)
        return -1;
    const std::string rest = virtualPath.substr(root_.size());
    const int root = ::open(realRoot_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root < 0)
        return -1;
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    // RESOLVE_BENEATH refuses absolute paths, hence the skipped slash; the root itself is opened
    // as ".".
    const char *below = rest.empty() ? "." : rest.c_str() + 1;
    const int fd = static_cast<int>(::syscall(SYS_openat2, root, below, &how, sizeof how));
    ::close(root);
    return fd;
}
