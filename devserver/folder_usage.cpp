/*
 * Adds up file sizes in one recursive walk: a file whose size cannot be read adds nothing, while a
 * missing folder or a failed step ends the walk with the total so far.
 */
#include "folder_usage.h"

namespace fs = std::filesystem;

std::uint64_t FolderUsageBytes(const fs::path &folder) {
    std::uint64_t total = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::error_code sizeError;
        if (it->is_regular_file(sizeError) && !it->is_symlink(sizeError)) {
            const auto size = it->file_size(sizeError);
            if (!sizeError)
                total += size;
        }
    }
    return total;
}
