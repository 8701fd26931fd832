// Message links as a launch hands them over. An accepted link holds nothing
// but the scheme, the "message" host, two ids of ASCII letters, digits and
// "-" and trailing "/": text a URL parser writes back out as it came, so no
// other reading of it can differ. A launch's link is that same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/shell/links.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const bool link = velmo::is_message_link(input);
  if (link) {
    FUZZ_CHECK(input.rfind("velmo://message/", 0) == 0);
    for (unsigned char c : input)
      FUZZ_CHECK((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '/' || c == ':');
  }
  const auto taken = velmo::launch_link({"--flag", std::string(input)}, "velmo://");
  FUZZ_CHECK(taken.has_value() == link);
  if (taken) FUZZ_CHECK(*taken == input);
  return 0;
}
