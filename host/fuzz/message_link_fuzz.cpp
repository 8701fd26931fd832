// Message links and the URL parser behind the deep-link listener. A link
// accepted once is accepted again after the parser wrote it back out, and
// the parser's own output is a fixed point.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "commands/shell/links.hpp"
#include "commands/shell/url_parse.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  if (velmo::is_message_link(input)) {
    auto written = velmo::parse_url(input);
    FUZZ_CHECK(written && *written == input);
  }

  const auto url = velmo::parse_url(input);
  if (!url) return 0;
  for (unsigned char c : *url) FUZZ_CHECK(c < 0x80 && c != '\t' && c != '\n' && c != '\r');
  const auto again = velmo::parse_url(*url);
  FUZZ_CHECK(again && *again == *url);
  if (velmo::is_message_link(*url)) FUZZ_CHECK(velmo::is_message_link(*again));
  return 0;
}
