/*
 * Renders the matches as INI text in memory, keeping the order they arrive in, with CRLF line ends
 * and an empty line before each numbered section.
 */
#include "search_results.h"

#include <cstdio>

std::string FormatSearchResults(const std::vector<SearchMatch> &matches) {
    std::string out = "[general]\r\ncount=" + std::to_string(matches.size()) + "\r\n";
    // Two matches give count=2 and the sections [0] and [1].
    for (std::size_t i = 0; i < matches.size(); ++i) {
        const SearchMatch &match = matches[i];
        std::tm tm{};
        // gmtime_r fills the local tm, so concurrent calls share no static buffer.
        gmtime_r(&match.modified, &tm);
        // English names whatever the process locale (Qt sets it from the environment).
        static constexpr const char *days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
        static constexpr const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        char date[64];
        // tm_wday counts from Sunday and tm_mon from January, both starting at 0 like the tables;
        // tm_year counts from 1900, so 104 prints 2004.
        std::snprintf(date, sizeof date, "%s %s %2d %02d:%02d:%02d %d", days[tm.tm_wday], months[tm.tm_mon],
                      tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_year + 1900);
        out += "\r\n[" + std::to_string(i) + "]\r\n";
        out += "type=" + std::string(match.isDirectory ? "1" : "0") + "\r\n";
        out += "filename=" + match.filename + "\r\n";
        out += "path=" + match.path + "\r\n";
        out += "size=" + std::to_string(match.size) + "\r\n";
        out += "date=" + std::string(date) + "\r\n";
        out += "isDirectory=" + std::string(match.isDirectory ? "1" : "0") + "\r\n";
    }
    return out;
}
