#pragma once

#include <filesystem>

// A 96 x 96 JPEG of a picture: scaled to fit, centred on white. False when the source
// is not a picture Qt can read or the target cannot be written.
bool WriteThumbnail(const std::filesystem::path &source, const std::filesystem::path &target);
