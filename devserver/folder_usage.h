#pragma once

#include <cstdint>
#include <filesystem>

// Bytes of all regular files below `folder` (symbolic links are not followed).
std::uint64_t FolderUsageBytes(const std::filesystem::path &folder);
