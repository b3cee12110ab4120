#include "upload_parts.h"

#include <algorithm>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path Key(const fs::path &path) {
    return path.lexically_normal();
}

// `path` itself or an entry below it.
bool IsAtOrBelow(const fs::path &path, const fs::path &top) {
    return std::mismatch(top.begin(), top.end(), path.begin(), path.end()).first == top.end();
}

} // namespace

std::optional<UploadParts::Part> UploadParts::Find(const fs::path &target, Clock::time_point now) {
    DropExpired(now);
    const auto found = parts_.find(Key(target));
    if (found == parts_.end())
        return std::nullopt;
    return found->second;
}

std::optional<UploadParts::Part> UploadParts::Take(const fs::path &target, Clock::time_point now) {
    DropExpired(now);
    const auto found = parts_.find(Key(target));
    if (found == parts_.end())
        return std::nullopt;
    Part part = found->second;
    parts_.erase(found);
    return part;
}

void UploadParts::Keep(const fs::path &target, const fs::path &temp, std::uint64_t size,
                       Clock::time_point now) {
    DropExpired(now);
    const fs::path key = Key(target);
    if (const auto older = parts_.find(key); older != parts_.end())
        Drop(older);
    while (parts_.size() >= kMaxParts)
        Drop(std::min_element(parts_.begin(), parts_.end(), [](const auto &a, const auto &b) {
            return a.second.keptAt < b.second.keptAt;
        }));
    parts_.emplace(key, Part{temp, size, now});
}

void UploadParts::DropAt(const fs::path &path) {
    const fs::path top = Key(path);
    for (auto it = parts_.begin(); it != parts_.end();) {
        const auto next = std::next(it);
        if (IsAtOrBelow(it->first, top))
            Drop(it);
        it = next;
    }
}

void UploadParts::DropExpired(Clock::time_point now) {
    for (auto it = parts_.begin(); it != parts_.end();) {
        const auto next = std::next(it);
        if (now - it->second.keptAt >= kKeepTime)
            Drop(it);
        it = next;
    }
}

void UploadParts::Drop(std::map<fs::path, Part>::iterator part) {
    ::unlink(part->second.temp.c_str());
    parts_.erase(part);
}
