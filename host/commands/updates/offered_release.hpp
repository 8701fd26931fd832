#pragma once

#include <optional>
#include <string>

#include "context/semver.hpp"

namespace velmo::updates {

// A release the feed offers, as far as the program needs it.
struct OfferedRelease {
  SemVer version;
  std::optional<std::string> notes;
  std::optional<std::string> date;  // written as the page shows it
  std::string url;                  // the package for this system
  std::string signature;            // base64 of its minisign signature text
};

}  // namespace velmo::updates
