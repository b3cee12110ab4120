/*
 * Reads INI text into named sections of key and value pairs, looks them up, changes them and
 * writes them back in stored order. Parse and set both go through section(), which creates a
 * missing section, while value() uses find(), which does not. Comments are dropped on reading, so
 * Serialize can't restore them. Serialize writes names and values as they are; callers apply
 * Escape and Unescape themselves.
 */
#include "ini_file.h"

#include "relay/link/hex_text.h"

#include <fstream>
#include <sstream>

static std::string Trim(const std::string &text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

IniFile IniFile::Parse(const std::string &text) {
    IniFile ini;
    std::istringstream in(text);
    std::string line;
    Section *current = nullptr;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            // A repeated header continues the earlier section of that name, because section()
            // returns the existing one.
            current = &ini.section(Trim(line.substr(1, line.size() - 2)));
            continue;
        }
        const auto eq = line.find('=');
        // Lines without "=" and entries before the first header are ignored.
        if (eq == std::string::npos || !current)
            continue;
        // Split at the first "=", so a value may contain more. Repeated keys are all stored;
        // value() and set() then use the first.
        current->emplace_back(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
    }
    return ini;
}

std::optional<IniFile> IniFile::Load(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    // Nothing means the file could not be opened; an empty file gives an IniFile without sections.
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str());
}

std::string IniFile::Serialize() const {
    std::string out;
    for (const auto &[name, entries] : sections_) {
        out += "[" + name + "]\n";
        for (const auto &[key, value] : entries)
            out += key + "=" + value + "\n";
        out += "\n";
    }
    return out;
}

IniFile::Section &IniFile::section(const std::string &name) {
    for (auto &[existing, entries] : sections_)
        if (existing == name)
            return entries;
    sections_.emplace_back(name, Section{});
    return sections_.back().second;
}

const IniFile::Section *IniFile::find(const std::string &name) const {
    for (const auto &[existing, entries] : sections_)
        if (existing == name)
            return &entries;
    return nullptr;
}

std::optional<std::string> IniFile::value(const std::string &sectionName, const std::string &key) const {
    if (const Section *entries = find(sectionName))
        for (const auto &[k, v] : *entries)
            if (k == key)
                return v;
    return std::nullopt;
}

void IniFile::set(const std::string &sectionName, const std::string &key, const std::string &value) {
    Section &entries = section(sectionName);
    for (auto &[k, v] : entries)
        if (k == key) {
            v = value;
            return;
        }
    entries.emplace_back(key, value);
}

std::string IniFile::Escape(const std::string &text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        // Covers what Parse would take as syntax or trim away: "a=b" becomes "a%3Db". Escaping "%"
        // itself lets Unescape restore the exact text.
        if (c < 0x20 || c == 0x7F || c == '%' || c == '[' || c == ']' || c == '=' || c == ';' || c == '#' ||
            c == ' ') {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 0x0F];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string IniFile::Unescape(const std::string &text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A broken escape is kept literally instead of failing: "50%" stays "50%".
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexDigitValue(text[i + 1]);
            const int low = HexDigitValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}
