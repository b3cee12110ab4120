#pragma once

#include <optional>
#include <string_view>

// The languages the portal's pages are written in.
enum class PortalLanguage { English, Swedish };

// "en", "sv", "sv-SE", ... (either case); nothing for a language without a translation.
std::optional<PortalLanguage> LanguageOfTag(std::string_view tag);

// The language named in the address when there is a translation for it, else the best one
// of an "Accept-Language" header (by its q values, in order for equal ones), else English.
PortalLanguage ChooseLanguage(std::string_view addressTag, std::string_view acceptLanguage);

const char *LanguageTag(PortalLanguage language);
