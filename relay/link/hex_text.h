#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Upper-case hexadecimal, two digits per byte, high half first, no separators:
// the form in which the relay's public key travels on the link.
std::string ToHexText(std::span<const std::uint8_t> bytes);

// The value of one hexadecimal digit (either case), or -1.
int HexDigitValue(char c);

// The inverse; nothing for odd lengths or characters that are not hexadecimal digits
// (either case is accepted).
std::optional<std::vector<std::uint8_t>> FromHexText(std::string_view text);
