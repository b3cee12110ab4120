#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

// The kept parts of an account's cut-off uploads: for each target file, the temporary file
// (beside the target) with the bytes that arrived before the upload was cut off, so that a
// later session of the account can continue it with REST and STOR. At most one part per
// target and kMaxParts per account; a part older than kKeepTime is dropped. Dropping a
// part removes its file. The caller holds the account's mutex.
class UploadParts {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kMaxParts = 16;
    static constexpr std::chrono::hours kKeepTime{24};

    struct Part {
        std::filesystem::path temp;
        std::uint64_t size = 0;
        Clock::time_point keptAt;
    };

    UploadParts() = default;
    UploadParts(const UploadParts &) = delete;
    UploadParts &operator=(const UploadParts &) = delete;

    // The part of `target`, while it is kept.
    std::optional<Part> Find(const std::filesystem::path &target, Clock::time_point now);
    // Hands the part of `target` over to the upload that continues it: it is no longer kept
    // (nor its file removed) until that upload is cut off again.
    std::optional<Part> Take(const std::filesystem::path &target, Clock::time_point now);
    // Keeps the bytes of a cut-off upload of `target` in place of an older part of it;
    // beyond kMaxParts the oldest part goes.
    void Keep(const std::filesystem::path &target, const std::filesystem::path &temp, std::uint64_t size,
              Clock::time_point now);
    // Drops the part of `path` and the parts of everything below it (a file replaced or
    // deleted, a folder removed or renamed).
    void DropAt(const std::filesystem::path &path);
    // Parts past kKeepTime go before the account's stored bytes are counted.
    void DropExpired(Clock::time_point now);
    std::size_t size() const { return parts_.size(); }

private:
    void Drop(std::map<std::filesystem::path, Part>::iterator part);

    std::map<std::filesystem::path, Part> parts_;
};
