#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

struct SearchMatch {
    std::string filename;
    std::string path; // "." for the searched root, else "./Folder/Sub"; for a folder the folder itself
    std::uint64_t size = 0;
    std::time_t modified = 0;
    bool isDirectory = false;
};

// The results file the client reads: section "general" with "count", then sections "0"
// to "count - 1" with type, filename, path, size, date ("Mon Jan  5 09:15:00 2004", UTC)
// and isDirectory. Values are written as they are (the client reads raw INI values).
std::string FormatSearchResults(const std::vector<SearchMatch> &matches);
