/*
 * Formats one directory entry as a UNIX-style listing line, choosing between a time and a year by
 * the entry's age.
 */
#include "listing_format.h"

#include <cstdio>

std::string FormatListingLine(bool isFolder, std::uint64_t size, std::time_t modified, std::time_t now,
                              const std::string &owner, const std::string &group, const std::string &name) {
    static constexpr const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // 182 days, or 15,724,800 seconds.
    constexpr std::time_t kHalfYear = 182 * 24 * 3600;
    std::tm tm{};
    gmtime_r(&modified, &tm);
    char when[32];
    // Dates up to an hour ahead of now still show their time; later ones show the year. Both forms
    // are 12 characters wide, as in "Jan  5 09:07" and "Jan  5  2024", so the names after them
    // stay aligned.
    if (modified > now + 3600 || now - modified > kHalfYear)
        std::snprintf(when, sizeof when, "%s %2d  %4d", months[tm.tm_mon], tm.tm_mday, tm.tm_year + 1900);
    else
        std::snprintf(when, sizeof when, "%s %2d %02d:%02d", months[tm.tm_mon], tm.tm_mday, tm.tm_hour,
                      tm.tm_min);
    std::string line = isFolder ? "drwxr-xr-x" : "-rw-r--r--";
    line += " 1 " + owner + " " + group + " " + std::to_string(size) + " " + when + " " + name + "\r\n";
    return line;
}
