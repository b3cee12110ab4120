#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Paths as clients name them: absolute ("/home/demo/Music") or relative to the current
// folder. Normalising resolves "." and ".." lexically; it fails for NUL bytes, empty
// input and ".." above "/".
std::optional<std::string> NormalizeVirtualPath(std::string_view currentFolder, std::string_view argument);

// A single entry name: not empty, no NUL, no "/", not "." or "..".
bool IsValidEntryName(std::string_view name);

// The part of the storage a session may reach. Its root is "/home/<account>" for the
// owner, or a folder below it for a buddy session, backed by a real folder. Every real
// path handed out resolves (symbolic links followed) inside the real root.
class HomeJail {
public:
    enum class Place { Inside, Above, Outside };

    HomeJail(std::string accountName, std::string folderBelowHome, std::filesystem::path realAccountHome);

    const std::string &root() const { return root_; }
    const std::string &accountHome() const { return accountHome_; }
    const std::filesystem::path &realRoot() const { return realRoot_; }

    // Above: "/", "/home" and the folders between them and the root (they exist, but
    // may not be entered).
    Place Classify(const std::string &virtualPath) const;

    // The real path of something to read, or to write when it may not exist yet. An
    // existing path must resolve inside; a new one needs a parent that does.
    std::optional<std::filesystem::path> Target(const std::string &virtualPath) const;

    // The entry itself (delete, rename, make): its parent must resolve inside; a
    // symbolic link is not followed. Never the root.
    std::optional<std::filesystem::path> Entry(const std::string &virtualPath) const;

    // The path relative to the account's home folder ("" for the home itself), for
    // the account's metadata; nothing outside.
    std::optional<std::string> AccountRelative(const std::string &virtualPath) const;

    // The virtual path of a real path inside the root (for search results and lists).
    std::string VirtualOf(const std::filesystem::path &realPath) const;

    bool RealInside(const std::filesystem::path &canonicalPath) const;

    // Opens what the path names (open(2) flags) without a resolve-then-open gap: the kernel
    // walks from the root's descriptor and refuses any step, symbolic links included, that
    // leads out of the root. A descriptor, or -1. Callers check what it is with fstat.
    int OpenInside(const std::string &virtualPath, int flags) const;

private:
    std::optional<std::filesystem::path> RealOf(const std::string &virtualPath) const;

    std::string accountHome_; // "/home/<account>"
    std::string root_;        // accountHome_ or a folder below it
    std::filesystem::path realRoot_;
};
