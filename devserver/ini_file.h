#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

// A small INI document: ordered sections of ordered "key=value" lines. Reading trims
// blanks around keys and values and ignores ";" and "#" comment lines. Section names,
// keys and values this server writes itself go through Escape, so any text survives.
class IniFile {
public:
    using Section = std::vector<std::pair<std::string, std::string>>;

    static IniFile Parse(const std::string &text);
    static std::optional<IniFile> Load(const std::filesystem::path &path);
    std::string Serialize() const;

    Section &section(const std::string &name); // made when missing
    const Section *find(const std::string &name) const;
    std::optional<std::string> value(const std::string &sectionName, const std::string &key) const;
    void set(const std::string &sectionName, const std::string &key, const std::string &value);
    const std::vector<std::pair<std::string, Section>> &sections() const { return sections_; }

    // Percent-encodes control characters, blanks, "%", "[", "]", "=", ";" and "#"; Unescape reverses.
    static std::string Escape(const std::string &text);
    static std::string Unescape(const std::string &text);

private:
    std::vector<std::pair<std::string, Section>> sections_;
};
