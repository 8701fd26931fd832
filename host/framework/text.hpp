#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

// Bytes as UTF-8 text: every maximal ill-formed subsequence becomes U+FFFD.
std::string utf8_lossy(std::string_view bytes);
// The same for bytes the caller gives up: well-formed ones come back as they
// are, without a copy (a large reply is mostly that).
std::string utf8_lossy_taken(std::string bytes);

// The code points of valid UTF-8 text (run utf8_lossy first on bytes from outside).
std::vector<char32_t> code_points(std::string_view text);

// Appends the UTF-8 form of a code point (a scalar value) to `out`.
void append_utf8(std::string& out, char32_t c);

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

// ASCII letters lower-cased; every other byte kept.
inline char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
inline std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

// The value of a hexadecimal digit of either case, or -1.
inline int hex_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The text without leading and trailing spaces and tabs.
inline std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Whether the text starts with `prefix` (given in lower case), ASCII letters
// compared without case.
inline bool starts_with_ascii_ci(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (ascii_lower(text[i]) != prefix[i]) return false;
  return true;
}

// Whether the text starts with "http://" or "https://", in any case.
inline bool is_http_url(std::string_view text) {
  return starts_with_ascii_ci(text, "http://") || starts_with_ascii_ci(text, "https://");
}

// An id the service hands out as the host accepts it in a path or a link:
// 1 to 64 ASCII letters, digits and "-".
inline bool is_safe_id(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
      return false;
  return true;
}

}  // namespace velmo
