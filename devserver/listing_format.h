#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// One UNIX-style listing line with CR LF:
// "drwxr-xr-x 1 owner group size Mon dd hh:mm name", with the year instead of the time
// for dates more than six months away from `now`. Times are UTC, months in English.
std::string FormatListingLine(bool isFolder, std::uint64_t size, std::time_t modified, std::time_t now,
                              const std::string &owner, const std::string &group, const std::string &name);
