#include "commands/updates/settings.hpp"

#include "context/constants.hpp"

namespace velmo::updates {

std::string UpdaterSettings::package_name(const std::string& version) const {
  return "velmo_" + version + "_" + platform + ".tar.gz";
}

UpdaterSettings program_updater_settings() {
  UpdaterSettings settings;
  settings.release_dir = channel::RELEASE_DIR;
  return settings;
}

}  // namespace velmo::updates
