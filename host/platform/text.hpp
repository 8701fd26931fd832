#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

// Bytes as UTF-8 text: every maximal ill-formed subsequence becomes U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// The code points of valid UTF-8 text (run utf8_lossy first on bytes from outside).
std::vector<char32_t> code_points(std::string_view text);

// Unicode's White_Space property.
bool is_white_space(char32_t c);

// The text without leading and trailing White_Space.
std::string trim_white_space(std::string_view text);

// Whether the bytes are well-formed UTF-8.
bool is_utf8(std::string_view bytes);

// A control character: U+0000 to U+001F or U+007F to U+009F.
inline bool is_control(char32_t c) {
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

// Decimal digits with an optional single leading "+", fitting 64 bits.
std::optional<std::uint64_t> parse_decimal(std::string_view text);

// Header text as the host takes it from the page or the service: every byte
// a visible ASCII character (0x20 to 0x7E) or a tab.
inline bool is_visible_ascii(std::string_view value) {
  for (unsigned char c : value)
    if (c != '\t' && (c < 0x20 || c > 0x7E)) return false;
  return true;
}

}  // namespace velmo
