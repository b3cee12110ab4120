#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// One answer of the web portal. Every answer closes its connection.
struct HttpResponse {
    int status = 200;
    std::string contentType = "text/html; charset=utf-8";
    std::vector<std::pair<std::string, std::string>> headers; // beyond the standard ones
    std::string body;
    // A download: its bytes follow the head instead of `body`.
    std::optional<std::filesystem::path> file;
    std::uint64_t fileSize = 0;

    void AddHeader(std::string name, std::string value) {
        headers.emplace_back(std::move(name), std::move(value));
    }
};
