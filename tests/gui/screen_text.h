#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace guitest {

// A word that text recognition found in a screenshot, in screen pixels.
struct ScreenWord {
    std::string text;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int centerX() const { return x + width / 2; }
    int centerY() const { return y + height / 2; }
};

// Reads the words of a screenshot with tesseract (enlarged and grey first: small
// interface fonts are read far more reliably that way). Empty when tesseract is missing.
std::vector<ScreenWord> ReadScreenWords(const std::filesystem::path &png);

bool ContainsWord(const std::vector<ScreenWord> &words, const std::string &text);
std::optional<ScreenWord> FindWord(const std::vector<ScreenWord> &words, const std::string &text);
std::string JoinWords(const std::vector<ScreenWord> &words);

} // namespace guitest
