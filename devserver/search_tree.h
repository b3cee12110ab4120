#pragma once

#include "search_results.h"

#include <filesystem>
#include <string_view>
#include <vector>

// Every file and folder below `root` whose name matches the search pattern (name_pattern.h),
// as rows of the results file, ordered by path and name. Left out, with everything below
// them: names beginning with "." (the server's own files), symbolic links, and names with
// line ends (they would break the results file). At most `limit` rows.
std::vector<SearchMatch> SearchTree(const std::filesystem::path &root, std::string_view pattern,
                                    std::size_t limit);
