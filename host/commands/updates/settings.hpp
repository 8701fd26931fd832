#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace velmo::updates {

// Where updates come from and what they may be. The program registers its
// own as managed state; tests register theirs.
struct UpdaterSettings {
  // The release directory of this build's channel; the manifest is its
  // "latest.json" and the change log its "changelog.json".
  std::string release_dir;
  // The platform key of the manifest and the package name for this system.
  std::string platform = "linux-x86_64";
  // A package larger than this is refused, and so is an unpacked program.
  std::uint64_t max_package_bytes = 512ull << 20;
  // Time to connect, and time a download may go without a byte.
  std::chrono::seconds connect_limit{20};
  std::chrono::seconds stall_limit{30};
  // The whole manifest exchange, and the whole change-log exchange.
  std::chrono::seconds manifest_limit{30};
  std::chrono::seconds changelog_limit{15};

  std::string manifest_url() const { return release_dir + "latest.json"; }
  // "velmo_<version>_<platform>.tar.gz"
  std::string package_name(const std::string& version) const;
};

// The running program's settings: this channel's release directory.
UpdaterSettings program_updater_settings();

}  // namespace velmo::updates
