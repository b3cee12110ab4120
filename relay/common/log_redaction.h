#pragma once

#include <string>
#include <string_view>

// A diagnostic line with the user and password of every address in it replaced by "****"
// ("http://user:pass@proxy:3128" becomes "http://****@proxy:3128"). An address's user
// part is what stands before its "@" when the word names a scheme ("://") or a password
// (a ":" before the "@").
std::string WithoutUserInfo(std::string_view line);
