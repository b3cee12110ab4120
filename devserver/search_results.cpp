#include "search_results.h"

std::string FormatSearchResults(const std::vector<SearchMatch> &matches) {
    std::string out = "[general]\r\ncount=" + std::to_string(matches.size()) + "\r\n";
    for (std::size_t i = 0; i < matches.size(); ++i) {
        const SearchMatch &match = matches[i];
        std::tm tm{};
        gmtime_r(&match.modified, &tm);
        char date[64];
        std::strftime(date, sizeof date, "%a %b %e %H:%M:%S %Y", &tm);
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
