#pragma once

#include <filesystem>
#include <string_view>
#include <sys/types.h>

// Replaces `path` with `content` so that a reader sees either the old or the new file,
// never a torn one: write a new file beside it, fsync, rename over, fsync the folder.
bool WriteFileAtomically(const std::filesystem::path &path, std::string_view content, mode_t mode);
