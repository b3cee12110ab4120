/*
 * Looks up the lower-cased file extension in a fixed table and falls back to the general binary
 * type.
 */
#include "content_types.h"

#include <algorithm>
#include <map>

std::string ContentTypeOf(const std::string &fileName) {
    // Built once, on first use. Keys must be lower case, or the lookup cannot find them.
    static const std::map<std::string, std::string> types = {
        {"txt", "text/plain; charset=utf-8"},
        {"csv", "text/csv; charset=utf-8"},
        {"rtf", "application/rtf"},
        {"pdf", "application/pdf"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"png", "image/png"},
        {"gif", "image/gif"},
        {"bmp", "image/bmp"},
        {"mp3", "audio/mpeg"},
        {"zip", "application/zip"},
        {"eml", "message/rfc822"},
        {"doc", "application/msword"},
        {"xls", "application/vnd.ms-excel"},
        {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    };
    // The last dot counts: "photo.old.JPG" is looked up as "jpg".
    const auto dot = fileName.rfind('.');
    if (dot == std::string::npos)
        return "application/octet-stream";
    std::string extension = fileName.substr(dot + 1);
    // tolower is undefined for most negative values, which a plain char can hold for non-ASCII
    // bytes; hence the unsigned parameter.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    const auto it = types.find(extension);
    return it == types.end() ? "application/octet-stream" : it->second;
}
