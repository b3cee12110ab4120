#include "screen_text.h"

#include "test_support.h"

#include <algorithm>
#include <map>
#include <sstream>

using namespace std::chrono_literals;

namespace guitest {

namespace {

constexpr int kEnlargement = 3;
// One thread each: with more, their threads spin for each other and, on a busy machine,
// for processor time the programs under test need.
const std::map<std::string, std::string> kOneThread{{"OMP_THREAD_LIMIT", "1"}, {"MAGICK_THREAD_LIMIT", "1"}};

// Empty fields between tabs are kept so that column numbers hold, but an empty field after the
// last tab is dropped.
std::vector<std::string> SplitTabs(const std::string &line) {
    std::vector<std::string> fields;
    std::istringstream stream(line);
    for (std::string field; std::getline(stream, field, '\t');)
        fields.push_back(field);
    return fields;
}

} // namespace

std::vector<ScreenWord> ReadScreenWords(const std::filesystem::path &png) {
    // Only the part of the screen that is not bare background is read (the words keep their
    // screen positions): it is a fraction of the pixels, and the reading takes its time per pixel.
    // Grey before enlarging, and an uncompressed picture for tesseract, for the same reason.
    const auto enlarged = png.parent_path() / (png.stem().string() + "-ocr.pgm");
    const auto cut = testsupport::RunProgram(
        {"convert", png.string(), "-trim", "-print", "%X %Y\n", "+repage", "-colorspace", "Gray", "-resize",
         std::to_string(kEnlargement * 100) + "%", "-depth", "8", enlarged.string()},
        60s, kOneThread);
    if (cut.status != 0)
        return {};
    // The offset of the part read; a screen of background only gives -1 -1 and no words.
    std::istringstream offset(cut.out);
    int left = 0;
    int top = 0;
    offset >> left >> top;
    left = std::max(left, 0);
    top = std::max(top, 0);
    // Sparse-text mode finds the scattered labels of a window; TSV gives their boxes.
    const auto result = testsupport::RunProgram({"tesseract", enlarged.string(), "-", "--psm", "11", "tsv"},
                                                120s, kOneThread);
    std::filesystem::remove(enlarged);
    std::vector<ScreenWord> words;
    std::istringstream lines(result.out);
    std::string line;
    std::getline(lines, line); // column names
    while (std::getline(lines, line)) {
        const auto fields = SplitTabs(line);
        if (fields.size() < 12 || fields[11].find_first_not_of(" ") == std::string::npos)
            continue;
        ScreenWord word;
        word.x = left + std::atoi(fields[6].c_str()) / kEnlargement;
        word.y = top + std::atoi(fields[7].c_str()) / kEnlargement;
        word.width = std::atoi(fields[8].c_str()) / kEnlargement;
        word.height = std::atoi(fields[9].c_str()) / kEnlargement;
        word.text = fields[11];
        words.push_back(word);
    }
    return words;
}

// With several equal words the first in recognition order wins.
std::optional<ScreenWord> FindWord(const std::vector<ScreenWord> &words, const std::string &text) {
    for (const auto &word : words)
        if (word.text == text)
            return word;
    return std::nullopt;
}

bool ContainsWord(const std::vector<ScreenWord> &words, const std::string &text) {
    return FindWord(words, text).has_value();
}

std::string JoinWords(const std::vector<ScreenWord> &words) {
    std::string joined;
    for (const auto &word : words)
        joined += word.text + " ";
    return joined;
}

} // namespace guitest
