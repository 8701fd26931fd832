#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "commands/updates/offered_release.hpp"

namespace velmo::updates {

// The release the manifest offers for `platform`, or the reason it cannot
// be read.
struct ManifestRead {
  std::optional<OfferedRelease> release;
  std::string error;
};
ManifestRead read_manifest(std::string_view text, std::string_view platform);

// An RFC 3339 time written as the page shows it: "2025-06-01 9:05:00.0
// +00:00:00" (the hour without a leading zero, the fraction without
// trailing zeros but with one digit at least, the offset with seconds).
// nullopt when the text is no RFC 3339 time.
std::optional<std::string> format_publication_date(std::string_view rfc3339);

// The JSON text of an offered update: version, currentVersion, notes, date.
std::string update_info_text(const OfferedRelease& offer, const SemVer& current);

}  // namespace velmo::updates
