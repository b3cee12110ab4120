#pragma once

#include <string_view>

// Names in a home folder that the storage gives a meaning of its own.

// The account's shared folder, which a buddy password opens; the client calls it
// "My shared folder" at the top of the home folder.
inline constexpr std::string_view kSharedFolderName = "_XyAQ23__9ui";

// Names beginning with "." are the server's own files (thumbnails, track lists, search
// results); listings leave them out unless asked for everything.
inline bool IsHiddenName(std::string_view name) {
    return !name.empty() && name.front() == '.';
}
