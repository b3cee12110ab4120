#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

// A file opened for an answer, closed with the last answer that holds it.
struct OpenFile {
    explicit OpenFile(int descriptor) : fd(descriptor) {}
    ~OpenFile() {
        if (fd >= 0)
            ::close(fd);
    }
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;
    const int fd;
};

// One answer of the web portal. Every answer closes its connection.
struct HttpResponse {
    int status = 200;
    std::string contentType = "text/html; charset=utf-8";
    std::vector<std::pair<std::string, std::string>> headers; // beyond the standard ones
    std::string body;
    // A download: its bytes follow the head instead of `body`. It is the file that was
    // checked, opened then, never opened again by name.
    std::shared_ptr<OpenFile> file;
    std::uint64_t fileSize = 0;

    void AddHeader(std::string name, std::string value) {
        headers.emplace_back(std::move(name), std::move(value));
    }
};
