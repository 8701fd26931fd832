#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmo {

// A semantic version (major.minor.patch[-pre][+build]).
struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre;
  std::string build;

  static std::optional<SemVer> parse(std::string_view text);
  std::string to_string() const;
  // Orders by precedence; the build part is ignored.
  int compare(const SemVer& other) const;
  bool operator==(const SemVer& o) const { return compare(o) == 0; }
  bool operator<(const SemVer& o) const { return compare(o) < 0; }
};

}  // namespace velmo
