/*
 * Walks a folder tree with an explicit stack of relative paths instead of recursion. Each scan
 * lists one folder, pushes its subfolders and appends its matches, until the stack is empty or the
 * limit is reached. Sorting comes after the walk, so a search cut short by the limit returns the
 * matches met first, not the first ones in sorted order.
 */
#include "search_tree.h"

#include "name_pattern.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads folders with readdir and their entry kinds, so only matches cost a stat: a tree
// of many files is walked about as fast as the file system lists it.
class TreeSearch {
public:
    TreeSearch(std::string root, std::string_view pattern, std::size_t limit)
        : root_(std::move(root)), pattern_(pattern), limit_(limit) {}

    std::vector<SearchMatch> Run() {
        std::vector<std::string> pending{""}; // folders relative to the root, "" for the root
        while (!pending.empty() && matches_.size() < limit_) {
            // Moved out rather than referenced, because the scan pushes onto the same vector and
            // may reallocate it.
            const std::string folder = std::move(pending.back());
            pending.pop_back();
            Scan(folder, pending);
        }
        std::sort(matches_.begin(), matches_.end(), [](const SearchMatch &a, const SearchMatch &b) {
            return a.path != b.path ? a.path < b.path : a.filename < b.filename;
        });
        // This empties the member, so Run is meant for one call per object.
        return std::move(matches_);
    }

private:
    void Scan(const std::string &folder, std::vector<std::string> &pending) {
        const std::string real = folder.empty() ? root_ : root_ + "/" + folder;
        // O_NOFOLLOW also covers a folder that was replaced by a symbolic link after it was
        // listed.
        const int fd = ::open(real.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return;
        // On success the stream owns the descriptor and closedir closes it; until then it also
        // serves the fstatat calls. On failure it must be closed here.
        DIR *dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return;
        }
        while (const dirent *entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            // This also drops "." and "..", which would otherwise send the walk in circles.
            if (name.front() == '.' || name.find_first_of("\r\n") != std::string_view::npos)
                continue;
            unsigned char type = entry->d_type;
            struct stat info {};
            bool haveInfo = false;
            // Some file systems do not report the entry kind, so it takes a stat, which is kept
            // for the match below.
            if (type == DT_UNKNOWN) {
                if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                haveInfo = true;
                type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_LNK;
            }
            if (type == DT_LNK)
                continue;
            const std::string relative =
                folder.empty() ? std::string(name) : folder + "/" + std::string(name);
            // Pushed before the name is tested, since a folder that does not match can still
            // contain matches.
            if (type == DT_DIR)
                pending.push_back(relative);
            if (matches_.size() >= limit_ || !pattern_.Matches(name))
                continue;
            // An entry that vanished since it was listed is left out.
            if (!haveInfo && ::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            SearchMatch match;
            match.filename = std::string(name);
            match.isDirectory = S_ISDIR(info.st_mode);
            match.size = match.isDirectory ? 0 : static_cast<std::uint64_t>(info.st_size);
            match.modified = info.st_mtime;
            // Folder "A/B" is shown with path "./A/B", and so is a file inside it; a file directly
            // in the root gets ".".
            const std::string &shown = match.isDirectory ? relative : folder;
            match.path = shown.empty() ? "." : "./" + shown;
            matches_.push_back(std::move(match));
        }
        ::closedir(dir);
    }

    const std::string root_;
    const SearchPattern pattern_;
    const std::size_t limit_;
    std::vector<SearchMatch> matches_;
};

} // namespace

std::vector<SearchMatch> SearchTree(const std::filesystem::path &root, std::string_view pattern,
                                    std::size_t limit) {
    return TreeSearch(root.string(), pattern, limit).Run();
}
