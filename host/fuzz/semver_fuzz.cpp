// The semantic-version parser: what it accepts it writes back byte for byte,
// and its order is a total order.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "context/semver.hpp"
#include "fuzz_check.hpp"

using velmo::SemVer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // Up to three versions, separated by newlines, to compare with each other.
  std::optional<SemVer> v[3];
  std::size_t count = 0;
  while (count < 3) {
    std::size_t line_end = input.find('\n');
    std::string_view text = input.substr(0, line_end);
    v[count] = SemVer::parse(text);
    if (v[count]) {
      FUZZ_CHECK(v[count]->to_string() == text);
      FUZZ_CHECK(v[count]->compare(*v[count]) == 0);
    }
    ++count;
    if (line_end == std::string_view::npos) break;
    input.remove_prefix(line_end + 1);
  }
  for (std::size_t i = 0; i < count; ++i)
    for (std::size_t j = 0; j < count; ++j) {
      if (!v[i] || !v[j]) continue;
      const int ij = v[i]->compare(*v[j]);
      FUZZ_CHECK(ij == -v[j]->compare(*v[i]));
      for (std::size_t k = 0; k < count; ++k)
        if (v[k] && ij <= 0 && v[j]->compare(*v[k]) <= 0) FUZZ_CHECK(v[i]->compare(*v[k]) <= 0);
    }
  return 0;
}
