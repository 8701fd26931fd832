#include "commands/transfer/file_name.hpp"

#include "framework/text.hpp"

namespace velmo::transfer {
namespace {

bool is_forbidden(char32_t c) {
  switch (c) {
    case '/':
    case '\\':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
      return true;
    default:
      return false;
  }
}

// Marks that reorder text: kept, "\u202Egnp.exe" would show as "exe.png".
bool is_bidi_control(char32_t c) {
  return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E ||
         c == 0x200F || c == 0x061C;
}

}  // namespace

std::string safe_file_name(const std::string& given) {
  std::string replaced;
  for (char32_t c : code_points(utf8_lossy(given))) {
    if (is_bidi_control(c)) continue;
    if (is_control(c) || is_forbidden(c))
      replaced += '_';
    else
      append_utf8(replaced, c);
  }
  std::size_t dots = replaced.find_first_not_of('.');
  replaced.erase(0, dots == std::string::npos ? replaced.size() : dots);
  std::string name = trim_white_space(replaced);
  return name.empty() ? "file" : name;
}

}  // namespace velmo::transfer
