#include "service/api_path.hpp"

#include <string>
#include <utility>

#include "framework/text.hpp"

namespace velmo {
namespace {

// One round of percent-decoding as a lenient server does it: valid "%XX"
// escapes decoded, anything else kept as it stands.
std::string decode_valid_escapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    int hi = -1, lo = -1;
    if (text[i] == '%' && i + 2 < text.size()) {
      hi = hex_value(text[i + 1]);
      lo = hex_value(text[i + 2]);
    }
    if (hi < 0 || lo < 0) {
      out += text[i];
      continue;
    }
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

// The text with every spelling of a full stop that a server may take for
// one written as ".": overlong UTF-8 forms of it, and every character whose
// compatibility form (NFKC) holds one, written as that form ("\u2488" is
// "1.", so "\u2488." reads as "1..").
std::string as_plain_dots(std::string_view text) {
  static constexpr std::pair<std::string_view, std::string_view> SPELLINGS[] = {
      // Overlong forms of ".", in two, three and four bytes.
      {"\xC0\xAE", "."},
      {"\xE0\x80\xAE", "."},
      {"\xF0\x80\x80\xAE", "."},
      // One and two dot leaders, the ellipsis, and their vertical, small and
      // fullwidth presentation forms.
      {"\u2024", "."},
      {"\u2025", ".."},
      {"\u2026", "..."},
      {"\uFE19", "..."},
      {"\uFE30", ".."},
      {"\uFE52", "."},
      {"\uFF0E", "."},
      // Numbers with a full stop (0 to 20), and squared abbreviations.
      {"\U0001F100", "0."},
      {"\u2488", "1."},
      {"\u2489", "2."},
      {"\u248A", "3."},
      {"\u248B", "4."},
      {"\u248C", "5."},
      {"\u248D", "6."},
      {"\u248E", "7."},
      {"\u248F", "8."},
      {"\u2490", "9."},
      {"\u2491", "10."},
      {"\u2492", "11."},
      {"\u2493", "12."},
      {"\u2494", "13."},
      {"\u2495", "14."},
      {"\u2496", "15."},
      {"\u2497", "16."},
      {"\u2498", "17."},
      {"\u2499", "18."},
      {"\u249A", "19."},
      {"\u249B", "20."},
      {"\u33C2", "a.m."},
      {"\u33C7", "Co."},
      {"\u33D8", "p.m."},
  };
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    bool replaced = false;
    for (const auto& [spelling, dots] : SPELLINGS) {
      if (text.substr(i, spelling.size()) == spelling) {
        out += dots;
        i += spelling.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

}  // namespace

bool is_api_path(std::string_view path) {
  if (path.empty() || path[0] != '/') return false;
  if (path.rfind("//", 0) == 0) return false;
  if (path.find("://") != std::string_view::npos) return false;
  if (path.find('\\') != std::string_view::npos) return false;
  if (path.find("..") != std::string_view::npos) return false;
  for (unsigned char c : path)
    if (c < 0x20 || c == 0x7F) return false;
  // The service decodes the path before it routes it, so an escaped dot
  // segment ("%2e%2e", "%252e" twice over) must fail as a plain one would.
  // The query is data, not a path: "wait..." goes there as "%2E%2E%2E".
  std::string decoded(path.substr(0, path.find('?')));
  for (int round = 0;; ++round) {
    std::string next = decode_valid_escapes(decoded);
    if (next == decoded) break;
    if (round == 8) return false;
    decoded = std::move(next);
  }
  if (decoded.empty() || decoded[0] != '/' || decoded.rfind("//", 0) == 0) return false;
  if (decoded.find("://") != std::string::npos || decoded.find('\\') != std::string::npos)
    return false;
  for (unsigned char c : decoded)
    if (c < 0x20 || c == 0x7F) return false;
  // No dot segment in any spelling: as a plain one ("..;x" is ".." with a
  // parameter to many servers), or with a character some server reads as a
  // full stop. The plain rule holds two dots in a row anywhere in the path.
  return as_plain_dots(decoded).find("..") == std::string::npos;
}

}  // namespace velmo
