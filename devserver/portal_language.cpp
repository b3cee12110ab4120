#include "portal_language.h"

#include "http_text.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

namespace {

bool SameLetters(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal would otherwise read past the end of a
    // shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The q value of one list item's parameters ("q=0.5"); 1 when there is none, -1 when broken.
double Quality(std::string_view parameters) {
    while (!parameters.empty()) {
        const auto semicolon = parameters.find(';');
        const std::string_view parameter = TrimBlanks(parameters.substr(0, semicolon));
        if (parameter.size() > 2 && (parameter[0] == 'q' || parameter[0] == 'Q') && parameter[1] == '=') {
            double q = -1;
            const auto [end, ec] =
                std::from_chars(parameter.data() + 2, parameter.data() + parameter.size(), q);
            if (ec != std::errc() || end != parameter.data() + parameter.size() || q < 0 || q > 1)
                return -1;
            return q;
        }
        if (semicolon == std::string_view::npos)
            break;
        parameters.remove_prefix(semicolon + 1);
    }
    return 1;
}

} // namespace

std::optional<PortalLanguage> LanguageOfTag(std::string_view tag) {
    // "sv-SE" is cut to "sv". Without a separator the whole tag is compared, so "svx" finds
    // nothing.
    const std::string_view primary = tag.substr(0, tag.find_first_of("-_"));
    if (SameLetters(primary, "en"))
        return PortalLanguage::English;
    if (SameLetters(primary, "sv"))
        return PortalLanguage::Swedish;
    return std::nullopt;
}

PortalLanguage ChooseLanguage(std::string_view addressTag, std::string_view acceptLanguage) {
    if (const auto fromAddress = LanguageOfTag(addressTag))
        return *fromAddress;
    struct Candidate {
        PortalLanguage language;
        double quality;
    };
    std::vector<Candidate> candidates;
    while (!acceptLanguage.empty()) {
        const auto comma = acceptLanguage.find(',');
        const std::string_view item = acceptLanguage.substr(0, comma);
        const auto semicolon = item.find(';');
        const std::string_view tag = TrimBlanks(item.substr(0, semicolon));
        const double quality =
            semicolon == std::string_view::npos ? 1.0 : Quality(item.substr(semicolon + 1));
        if (const auto language = LanguageOfTag(tag); language && quality > 0)
            candidates.push_back({*language, quality});
        if (comma == std::string_view::npos)
            break;
        acceptLanguage.remove_prefix(comma + 1);
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate &a, const Candidate &b) { return a.quality > b.quality; });
    return candidates.empty() ? PortalLanguage::English : candidates.front().language;
}

const char *LanguageTag(PortalLanguage language) {
    return language == PortalLanguage::Swedish ? "sv" : "en";
}
