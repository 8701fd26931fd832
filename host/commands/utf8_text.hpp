#pragma once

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

}  // namespace velmo
