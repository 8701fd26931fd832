#pragma once

#include <string_view>

namespace velmo::transfer {

// A header value the page may send: every byte visible ASCII or a tab.
inline bool is_visible_ascii(std::string_view value) {
  for (unsigned char c : value)
    if (c != '\t' && (c < 0x20 || c > 0x7E)) return false;
  return true;
}

// Only an exact, lower-case "https://" prefix names a place a file may go.
inline bool starts_with_https(std::string_view url) {
  return url.substr(0, 8) == "https://";
}

}  // namespace velmo::transfer
