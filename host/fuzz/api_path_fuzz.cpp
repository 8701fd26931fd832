// The API path guard and the method rule of the API proxy. A path the guard
// takes still passes once percent-encoded for the wire, and a method it takes
// is an upper-case token that the rule takes again unchanged.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/auth/api.hpp"
#include "fuzz_check.hpp"

namespace {

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// What an HTTP client does to a path before it sends it: bytes outside the
// path's allowed set become %XX; escapes already there are kept.
std::string encode_for_wire(std::string_view path) {
  static const std::string_view allowed = "-._~!$&'()*+,;=:@/?";
  std::string out;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    const bool escape =
        c == '%' && i + 2 < path.size() && is_hex(path[i + 1]) && is_hex(path[i + 2]);
    if ((c < 0x80 && std::isalnum(c)) || allowed.find(static_cast<char>(c)) != std::string::npos ||
        escape) {
      out += static_cast<char>(c);
    } else {
      static const char digits[] = "0123456789ABCDEF";
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

bool is_token_byte(unsigned char c) {
  return c > 0x20 && c < 0x7F &&
         std::string_view("\"(),/:;<=>?@[\\]{}").find(c) == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The first line is the method, the rest the path.
  const std::size_t newline = input.find('\n');
  const std::string_view method = input.substr(0, newline);
  const std::string_view path =
      newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

  if (velmo::is_api_path(path)) {
    FUZZ_CHECK(path.front() == '/');
    FUZZ_CHECK(velmo::is_api_path(encode_for_wire(path)));
  }

  if (auto verb = velmo::parse_method(method)) {
    FUZZ_CHECK(!verb->empty());
    for (unsigned char c : *verb) FUZZ_CHECK(is_token_byte(c) && !(c >= 'a' && c <= 'z'));
    FUZZ_CHECK(velmo::parse_method(*verb) == verb);
  }
  return 0;
}
